// Writing a file so that it is either the old version or the whole new one,
// whatever fails or however the program ends: a temporary file in the same
// folder, every byte written and flushed, renamed over the file, the folder
// flushed. The temporary file is removed on every failure.
//
// Each step is one call of FileSteps, so tests can make any single step fail
// (a full disk, a failing flush, a failing rename) without a special file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvio {

class FileSteps {
 public:
  virtual ~FileSteps() = default;
  // Creates the file owner-only, or truncates an existing one; returns its descriptor.
  virtual Result<int> create_truncate(const std::filesystem::path& path);
  virtual Status write_all(int fd, std::string_view data, const std::filesystem::path& path);
  // Flushes the file to the disk, not only out of the library's buffers.
  virtual Status sync_file(int fd, const std::filesystem::path& path);
  virtual Status close_file(int fd, const std::filesystem::path& path);
  // Replaces `to` by `from` in one step.
  virtual Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
  // Best effort; a failure is ignored by the caller.
  virtual void remove_file(const std::filesystem::path& path);
  // Makes a finished rename inside `dir` survive a power cut.
  virtual Status sync_directory(const std::filesystem::path& dir);
};

FileSteps& posix_file_steps();

// "<what> <path>: <the operating system's text for err>"
std::string os_error_text(std::string_view what, const std::filesystem::path& path, int err);

// A new version of a file, written and flushed under a temporary name beside
// it, not yet in its place. Gone again (the temporary file removed) unless
// committed.
class PendingFile {
 public:
  // `temp` defaults to the file's name with ".tmp" added.
  static Result<PendingFile> write(FileSteps& steps, const std::filesystem::path& file, std::string_view text,
                                   std::filesystem::path temp = {});

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  ~PendingFile();

  // Renames it over the file. Once renamed the write has landed: a folder
  // that cannot be flushed afterwards is not a failure, only put in
  // `folder_problem` (or, without one, logged).
  Status commit(std::string* folder_problem = nullptr);

 private:
  PendingFile(FileSteps& steps, std::filesystem::path file, std::filesystem::path temp);

  FileSteps* steps_;
  std::filesystem::path file_;
  std::filesystem::path temp_;
  bool done_ = false;
};

// PendingFile::write, then commit.
Status write_file_atomically(const std::filesystem::path& file, std::string_view text,
                             FileSteps& steps = posix_file_steps(), std::filesystem::path temp = {});

}  // namespace talvio
