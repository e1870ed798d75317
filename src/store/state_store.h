// The app state file and the two commands that pages use to reach it.
//
// Command arguments, as the shell's command table decodes them:
//   store_read   no arguments. Result: a JSON string, the whole text of
//                <app data>/store/app_state.json, or "" when it does not exist.
//   store_write  { "contents": string, required: the complete new document as
//                  JSON text, stored byte for byte,
//                  "expected": string, optional (missing or null = absent):
//                  the text this page's pass got from store_read }
//                Result: JSON null. Before the file is replaced, the
//                current one is kept: as a backup (<store>/backups), or, when
//                it is not app state, aside as app_state.broken-<UTC time>.json.
//                With `expected`, the write is refused
//                (kChangedRefusal) when the file no longer holds exactly that
//                text (a missing file counts as ""), so a page whose merge is
//                stale re-reads and merges again instead of undoing another
//                window's save. Without it, the file is replaced unconditionally.
//                Contents that are byte for byte what the file holds are
//                answered alike, but nothing is written and no backup made.
// Both take the store folder (<app data>/store) from the caller; a read never
// creates it, a write creates it only once the contents are accepted.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "common/guarded.h"
#include "common/result.h"
#include "store/backup_rules.h"
#include "store/file_ops.h"
#include "store/time_stamp.h"

namespace talvio::store {

inline constexpr const char* kStateFileName = "app_state.json";
inline constexpr const char* kTempFileName = "app_state.json.tmp";
inline constexpr const char* kChangedRefusal =
    "store_write refused: the state file changed since it was read";

// What a successful write did besides replacing the file.
struct WriteReport {
  std::string broken_kept;     // the name the unusable file was kept under, or ""
  std::string backup_problem;  // why the old version has no backup, or ""
};

// The identity of one version of the state file: a rename gives a new one,
// an edit in place changes its size or time.
struct FileIdentity {
  unsigned long long device = 0, inode = 0, size = 0;
  long long mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// One store: its write lock and the file calls it makes. The program uses the
// process-wide one below; tests make their own to inject failures or break
// the lock without affecting each other.
class StateStore {
 public:
  explicit StateStore(FileOps& ops = posix_file_ops());

  Result<std::string> read(const std::filesystem::path& store_dir) const;
  Result<WriteReport> write(const std::filesystem::path& store_dir, const std::string& contents,
                            const std::optional<std::string>& expected);

  // Keeps a state file that is not app state aside (as the next write would)
  // and removes it, while it is still the version `read`. Returns the name it
  // was kept under; fails, leaving the file where it is, when it is app
  // state, has changed, or cannot be kept.
  Result<std::string> set_aside_unusable(const std::filesystem::path& store_dir, const std::string& text,
                                         const FileIdentity& read);

  // The time that names backups; tests set their own.
  void set_clock(Clock clock);
  void set_backup_rules(const BackupRules& rules);

  // Set once a write ended abnormally while holding the lock; stays set.
  struct WriteLockToken {};
  Guarded<WriteLockToken>& write_lock() { return write_lock_; }

 private:
  struct Current {
    bool exists = false;
    bool app_state = false;
    std::optional<FileIdentity> identity;
  };
  Result<WriteReport> write_locked(const std::filesystem::path& store_dir, const std::string& contents,
                                   const std::optional<std::string>& expected);
  Result<Current> inspect_current(const std::filesystem::path& state, std::optional<std::string> text);
  Status keep_current(const std::filesystem::path& store_dir, const Current& current, WriteReport& report);
  bool holds_already(const std::filesystem::path& state, const std::string& contents,
                     std::optional<std::string>& text);
  TimePoint now();

  FileOps& ops_;
  Guarded<WriteLockToken> write_lock_{"store write lock"};
  // Guarded by the write lock: the last version known to be app state, so
  // that a write need not read and check the file it wrote itself.
  std::optional<FileIdentity> known_good_;
  std::mutex settings_mutex_;
  Clock clock_ = system_now;
  BackupRules rules_;
};

StateStore& process_state_store();

// store_read and store_write on the process-wide store.
Result<std::string> read_state(const std::filesystem::path& store_dir);
Result<WriteReport> write_state(const std::filesystem::path& store_dir, const std::string& contents,
                                const std::optional<std::string>& expected);
Result<std::string> set_aside_unusable_state(const std::filesystem::path& store_dir, const std::string& text,
                                             const FileIdentity& read);

}  // namespace talvio::store
