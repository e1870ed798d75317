#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace talvio {

namespace fs = std::filesystem;

std::string os_error_text(std::string_view what, const fs::path& path, int err) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::system_category().message(err);
  return text;
}

Result<int> FileSteps::create_truncate(const fs::path& path) {
  // Owner-only: what the program keeps is the person's own.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text("could not create", path, errno));
  return fd;
}

Status FileSteps::write_all(int fd, std::string_view data, const fs::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text("could not write", path, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status FileSteps::sync_file(int fd, const fs::path& path) {
  if (::fsync(fd) != 0) return fail(os_error_text("could not flush", path, errno));
  return {};
}

Status FileSteps::close_file(int fd, const fs::path& path) {
  // The descriptor is released even when close reports an error; never retry.
  if (::close(fd) != 0 && errno != EINTR) return fail(os_error_text("could not close", path, errno));
  return {};
}

Status FileSteps::rename_replace(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return fail(os_error_text("could not replace", to, errno));
  return {};
}

void FileSteps::remove_file(const fs::path& path) { ::unlink(path.c_str()); }

Status FileSteps::sync_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text("could not open folder", dir, errno));
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; that is not a failed write.
  if (result != 0 && err != EINVAL && err != ENOTSUP) return fail(os_error_text("could not flush folder", dir, err));
  return {};
}

FileSteps& posix_file_steps() {
  static FileSteps steps;
  return steps;
}

namespace {

fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Every byte of `text` in the open file, flushed, and the file closed.
Status fill(FileSteps& steps, int fd, std::string_view text, const fs::path& temp) {
  Status status = steps.write_all(fd, text, temp);
  if (status) status = steps.sync_file(fd, temp);
  Status closed = steps.close_file(fd, temp);
  if (status && !closed) return closed;
  return status;
}

}  // namespace

PendingFile::PendingFile(FileSteps& steps, fs::path file, fs::path temp)
    : steps_(&steps), file_(std::move(file)), temp_(std::move(temp)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : steps_(other.steps_), file_(std::move(other.file_)), temp_(std::move(other.temp_)), done_(other.done_) {
  other.done_ = true;
}

PendingFile::~PendingFile() {
  if (!done_) steps_->remove_file(temp_);
}

Result<PendingFile> PendingFile::write(FileSteps& steps, const fs::path& file, std::string_view text, fs::path temp) {
  if (temp.empty()) temp = fs::path(file.string() + ".tmp");
  auto fd = steps.create_truncate(temp);
  if (!fd) return fail(fd.error());
  // From here on the temporary file is ours to remove, whatever fails.
  PendingFile pending(steps, file, std::move(temp));
  if (Status filled = fill(steps, *fd, text, pending.temp_); !filled) return fail(filled.error());
  return pending;
}

Status PendingFile::commit(std::string* folder_problem) {
  if (Status renamed = steps_->rename_replace(temp_, file_); !renamed) return renamed;
  done_ = true;
  Status synced = steps_->sync_directory(folder_of(file_));
  if (synced) return {};
  if (folder_problem) {
    *folder_problem = synced.error();
  } else {
    std::fprintf(stderr, "talvio: %s was saved, but %s\n", file_.c_str(), synced.error().c_str());
  }
  return {};
}

Status write_file_atomically(const fs::path& file, std::string_view text, FileSteps& steps, fs::path temp) {
  auto pending = PendingFile::write(steps, file, text, std::move(temp));
  if (!pending) return fail(pending.error());
  return pending->commit();
}

}  // namespace talvio
