// The file system calls behind store_read and store_write. Writes go through
// FileOps so tests can make any single step fail (a full disk, a failing
// flush, a failing rename) without needing a special file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/result.h"

namespace talvio::store {

// The writing steps of every saved file, and the two the store adds: its
// backups folder and a kept copy of the state file.
class FileOps : public FileSteps {
 public:
  // Creates one owner-only folder; an existing folder is fine.
  virtual Status make_folder(const std::filesystem::path& dir);
  // Makes `to` (which must not exist) an owner-only copy of `from`: a second
  // name for the same file where the file system allows it, which costs no
  // copying and is safe because the state file is only ever replaced whole.
  virtual Status keep_copy(const std::filesystem::path& from, const std::filesystem::path& to);
};

using PosixFileOps = FileOps;

FileOps& posix_file_ops();

// The whole file as bytes; nullopt when it (or its folder) does not exist.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

}  // namespace talvio::store
