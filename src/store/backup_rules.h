// Which backups of the state file to keep: the newest 5 always; beyond them at
// most one per 10-minute slot, up to 20 versions in all; and the newest of
// each of the last 7 days (UTC), also beyond those 20. Pure, so the rule can
// be checked without a clock or a disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "store/time_stamp.h"

namespace talvio::store {

struct BackupRules {
  std::size_t newest_kept = 5;
  std::size_t most_versions = 20;
  std::chrono::milliseconds slot = std::chrono::minutes(10);
  int daily_days = 7;
};

// `newest_first`: the backups' times, newest first. `now` is the present,
// taken as no earlier than the newest backup (a clock set back does not make
// every backup look like the future). Returns, per backup, whether it stays.
std::vector<bool> backups_to_keep(const std::vector<TimePoint>& newest_first, TimePoint now,
                                  const BackupRules& rules = {});

}  // namespace talvio::store
