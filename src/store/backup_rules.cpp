#include "store/backup_rules.h"

#include <algorithm>
#include <set>

namespace talvio::store {
namespace {

using std::chrono::milliseconds;

// Whole periods since 1970, rounded down also before it.
long long period_of(TimePoint time, milliseconds period) {
  const long long ms = time.time_since_epoch().count();
  const long long length = period.count();
  return ms >= 0 ? ms / length : -((-ms + length - 1) / length);
}

constexpr milliseconds kDay = std::chrono::hours(24);

}  // namespace

std::vector<bool> backups_to_keep(const std::vector<TimePoint>& newest_first, TimePoint now,
                                  const BackupRules& rules) {
  std::vector<bool> keep(newest_first.size(), false);
  if (!newest_first.empty()) now = std::max(now, newest_first.front());

  std::size_t kept = 0;
  std::set<long long> slots_taken;
  for (std::size_t i = 0; i < newest_first.size() && kept < rules.most_versions; ++i) {
    const long long slot = period_of(newest_first[i], rules.slot);
    if (i < rules.newest_kept || slots_taken.insert(slot).second) {
      slots_taken.insert(slot);
      keep[i] = true;
      ++kept;
    }
  }

  const long long today = period_of(now, kDay);
  std::set<long long> days_taken;
  for (std::size_t i = 0; i < newest_first.size(); ++i) {
    const long long day = period_of(newest_first[i], kDay);
    if (day > today - rules.daily_days && day <= today && days_taken.insert(day).second) keep[i] = true;
  }
  return keep;
}

}  // namespace talvio::store
