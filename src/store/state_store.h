// The app state file and the two commands that pages use to reach it.
//
// Command arguments, as the shell's command table decodes them:
//   store_read   no arguments. Result: a JSON string, the whole text of
//                <app data>/store/app_state.json, or "" when it does not exist.
//   store_write  { "contents": string, required: the complete new document as
//                  JSON text, stored byte for byte,
//                  "expected": string, optional (missing or null = absent):
//                  the text this page's pass got from store_read }
//                Result: JSON null. With `expected`, the write is refused
//                (kChangedRefusal) when the file no longer holds exactly that
//                text (a missing file counts as ""), so a page whose merge is
//                stale re-reads and merges again instead of undoing another
//                window's save. Without it, the file is replaced unconditionally.
// Both take the store folder (<app data>/store) from the caller; a read never
// creates it, a write creates it only once the contents are accepted.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/guarded.h"
#include "common/result.h"
#include "store/file_ops.h"

namespace talvio::store {

inline constexpr const char* kStateFileName = "app_state.json";
inline constexpr const char* kTempFileName = "app_state.json.tmp";
inline constexpr const char* kChangedRefusal =
    "store_write refused: the state file changed since it was read";

// One store: its write lock and the file calls it makes. The program uses the
// process-wide one below; tests make their own to inject failures or break
// the lock without affecting each other.
class StateStore {
 public:
  explicit StateStore(FileOps& ops = posix_file_ops());

  Result<std::string> read(const std::filesystem::path& store_dir) const;
  Status write(const std::filesystem::path& store_dir, const std::string& contents,
               const std::optional<std::string>& expected);

  // Set once a write ended abnormally while holding the lock; stays set.
  struct WriteLockToken {};
  Guarded<WriteLockToken>& write_lock() { return write_lock_; }

 private:
  Status write_locked(const std::filesystem::path& store_dir, const std::string& contents,
                      const std::optional<std::string>& expected);
  Status replace_state_file(const std::filesystem::path& store_dir, const std::string& contents);

  FileOps& ops_;
  Guarded<WriteLockToken> write_lock_{"store write lock"};
};

StateStore& process_state_store();

// store_read and store_write on the process-wide store.
Result<std::string> read_state(const std::filesystem::path& store_dir);
Status write_state(const std::filesystem::path& store_dir, const std::string& contents,
                   const std::optional<std::string>& expected);

}  // namespace talvio::store
