// The file system calls behind store_read and store_write. Writes go through
// the FileOps interface so tests can make any single step fail (a full disk,
// a failing flush, a failing rename) without needing a special file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvio::store {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates the file, or truncates an existing one; returns its descriptor.
  virtual Result<int> create_truncate(const std::filesystem::path& path) = 0;
  virtual Status write_all(int fd, std::string_view data, const std::filesystem::path& path) = 0;
  // Flushes the file to the disk, not only out of the library's buffers.
  virtual Status sync_file(int fd, const std::filesystem::path& path) = 0;
  virtual Status close_file(int fd, const std::filesystem::path& path) = 0;
  // Replaces `to` by `from` in one step.
  virtual Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Best effort; a failure is ignored by the caller.
  virtual void remove_file(const std::filesystem::path& path) = 0;
  // Makes a finished rename inside `dir` survive a power cut.
  virtual Status sync_directory(const std::filesystem::path& dir) = 0;
  // Creates one owner-only folder; an existing folder is fine.
  virtual Status make_folder(const std::filesystem::path& dir) = 0;
  // Makes `to` (which must not exist) an owner-only copy of `from`: a second
  // name for the same file where the file system allows it, which costs no
  // copying and is safe because the state file is only ever replaced whole.
  virtual Status keep_copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

class PosixFileOps : public FileOps {
 public:
  Result<int> create_truncate(const std::filesystem::path& path) override;
  Status write_all(int fd, std::string_view data, const std::filesystem::path& path) override;
  Status sync_file(int fd, const std::filesystem::path& path) override;
  Status close_file(int fd, const std::filesystem::path& path) override;
  Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove_file(const std::filesystem::path& path) override;
  Status sync_directory(const std::filesystem::path& dir) override;
  Status make_folder(const std::filesystem::path& dir) override;
  Status keep_copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
};

PosixFileOps& posix_file_ops();

// The whole file as bytes; nullopt when it (or its folder) does not exist.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

// "<what> <path>: <the operating system's text for err>"
std::string os_error_text(std::string_view what, const std::filesystem::path& path, int err);

}  // namespace talvio::store
