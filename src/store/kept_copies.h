// Copies of the state file that the store keeps before replacing it: rolling
// backups in <store>/backups, and a file that is not app state kept aside as
// app_state.broken-<UTC time>.json. Both are owner-only, because they hold
// notes. Files in these places that the program did not name are never
// touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/backup_rules.h"
#include "store/file_ops.h"
#include "store/time_stamp.h"

namespace talvio::store {

inline constexpr const char* kBackupFolderName = "backups";
inline constexpr std::size_t kBrokenFilesKept = 5;

struct KeptCopy {
  std::string name;  // file name only
  TimePoint time;
  std::uintmax_t size = 0;
};

std::string backup_name(TimePoint time);         // "app_state.<UTC time>.json"
std::string broken_name(TimePoint time);         // "app_state.broken-<UTC time>.json"
std::optional<TimePoint> backup_time(std::string_view name);  // nullopt: not a backup's name
std::optional<TimePoint> broken_time(std::string_view name);

// The backups, newest first; an absent folder has none.
Result<std::vector<KeptCopy>> list_backups(const std::filesystem::path& store_dir);
// The kept-aside files in the store folder, newest first.
std::vector<KeptCopy> list_broken(const std::filesystem::path& store_dir);

// Keeps the current state file as the newest backup and thins the folder by
// `rules`. Returns the backup's name: the newest one's when it already holds
// the same bytes.
Result<std::string> keep_backup(FileOps& ops, const std::filesystem::path& store_dir, TimePoint now,
                                const BackupRules& rules = {});
// Keeps the current state file aside under a broken name; only the newest
// kBrokenFilesKept such files stay. Returns the name.
Result<std::string> keep_broken(FileOps& ops, const std::filesystem::path& store_dir, TimePoint now);

}  // namespace talvio::store
