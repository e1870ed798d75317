#include "store/kept_copies.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "store/state_store.h"

namespace talvio::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupPrefix = "app_state.";
constexpr std::string_view kBrokenPrefix = "app_state.broken-";
constexpr std::string_view kSuffix = ".json";

std::optional<TimePoint> time_between(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() + kSuffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  return parse_utc_stamp(name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size()));
}

// Regular files of `dir` whose names `time_of` recognises, newest first.
template <typename TimeOf>
Result<std::vector<KeptCopy>> list_named(const fs::path& dir, TimeOf time_of) {
  std::vector<KeptCopy> found;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec == std::errc::no_such_file_or_directory) return found;
  if (ec) return fail("could not list " + dir.string() + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail("could not list " + dir.string() + ": " + ec.message());
    const std::string name = it->path().filename().string();
    auto time = time_of(name);
    // A folder or a link that happens to carry such a name is not ours.
    if (!time || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    found.push_back({name, *time, it->file_size(ec)});
  }
  std::sort(found.begin(), found.end(), [](const KeptCopy& a, const KeptCopy& b) { return a.time > b.time; });
  return found;
}

// A time after every existing copy's, so names keep the order the copies
// were made in also when the clock has been set back.
TimePoint next_time(TimePoint now, const std::vector<KeptCopy>& newest_first, const fs::path& dir) {
  if (newest_first.empty() || now > newest_first.front().time) return now;
  const TimePoint after = newest_first.front().time + std::chrono::milliseconds(1);
  if (now + std::chrono::seconds(1) < after) {
    std::fprintf(stderr, "talvio: the clock reads %s, before the newest copy in %s; naming the new one %s\n",
                 utc_stamp(now).c_str(), dir.c_str(), utc_stamp(after).c_str());
  }
  return after;
}

// Keeps the state file under the first free name from `time` on.
template <typename NameOf>
Result<std::string> keep_under_new_name(FileOps& ops, const fs::path& store_dir, const fs::path& dir,
                                        TimePoint time, NameOf name_of) {
  const fs::path state = store_dir / kStateFileName;
  for (int attempt = 0; attempt < 1000; ++attempt, time += std::chrono::milliseconds(1)) {
    const std::string name = name_of(time);
    std::error_code ec;
    if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found) continue;
    if (Status kept = ops.keep_copy(state, dir / name); !kept) return fail(kept.error());
    return name;
  }
  return fail("could not find a free name in " + dir.string());
}

// Whether the newest backup already holds the state file's bytes: a write
// that failed, or was cut short, after keeping it leaves the file as it was.
bool newest_holds_state(const fs::path& store_dir, const std::vector<KeptCopy>& newest_first) {
  if (newest_first.empty()) return false;
  const fs::path state = store_dir / kStateFileName;
  std::error_code ec;
  if (fs::file_size(state, ec) != newest_first.front().size || ec) return false;
  auto newest = read_whole_file(store_dir / kBackupFolderName / newest_first.front().name);
  auto current = read_whole_file(state);
  return newest && current && newest->has_value() && current->has_value() && **newest == **current;
}

}  // namespace

std::string backup_name(TimePoint time) { return std::string(kBackupPrefix) + utc_stamp(time) + ".json"; }
std::string broken_name(TimePoint time) { return std::string(kBrokenPrefix) + utc_stamp(time) + ".json"; }
std::optional<TimePoint> backup_time(std::string_view name) { return time_between(name, kBackupPrefix); }
std::optional<TimePoint> broken_time(std::string_view name) { return time_between(name, kBrokenPrefix); }

Result<std::vector<KeptCopy>> list_backups(const fs::path& store_dir) {
  return list_named(store_dir / kBackupFolderName, backup_time);
}

std::vector<KeptCopy> list_broken(const fs::path& store_dir) {
  auto found = list_named(store_dir, broken_time);
  return found ? std::move(found).value() : std::vector<KeptCopy>{};
}

Result<std::string> keep_backup(FileOps& ops, const fs::path& store_dir, TimePoint now, const BackupRules& rules) {
  const fs::path dir = store_dir / kBackupFolderName;
  if (Status made = ops.make_folder(dir); !made) return fail(made.error());
  auto existing = list_backups(store_dir);
  if (!existing) return fail(existing.error());
  // Never two identical versions in a row.
  if (newest_holds_state(store_dir, *existing)) return existing->front().name;
  auto kept = keep_under_new_name(ops, store_dir, dir, next_time(now, *existing, dir), backup_name);
  if (!kept) return kept;

  auto all = list_backups(store_dir);
  if (!all) return kept;  // thinning waits for the next write
  std::vector<TimePoint> times;
  for (const auto& copy : *all) times.push_back(copy.time);
  const std::vector<bool> keep = backups_to_keep(times, now, rules);
  for (std::size_t i = 0; i < all->size(); ++i) {
    if (!keep[i]) ops.remove_file(dir / (*all)[i].name);
  }
  return kept;
}

Result<std::string> keep_broken(FileOps& ops, const fs::path& store_dir, TimePoint now) {
  const std::vector<KeptCopy> existing = list_broken(store_dir);
  auto kept = keep_under_new_name(ops, store_dir, store_dir, next_time(now, existing, store_dir), broken_name);
  if (!kept) return kept;
  const std::vector<KeptCopy> all = list_broken(store_dir);
  for (std::size_t i = kBrokenFilesKept; i < all.size(); ++i) ops.remove_file(store_dir / all[i].name);
  return kept;
}

}  // namespace talvio::store
