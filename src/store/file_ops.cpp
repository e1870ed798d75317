#include "store/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace talvio::store {

namespace fs = std::filesystem;

std::string os_error_text(std::string_view what, const fs::path& path, int err) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::system_category().message(err);
  return text;
}

Result<int> PosixFileOps::create_truncate(const fs::path& path) {
  // Owner-only: the state holds the person's notes.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text("could not create", path, errno));
  return fd;
}

Status PosixFileOps::write_all(int fd, std::string_view data, const fs::path& path) {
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

Status PosixFileOps::sync_file(int fd, const fs::path& path) {
  if (::fsync(fd) != 0) return fail(os_error_text("could not flush", path, errno));
  return {};
}

Status PosixFileOps::close_file(int fd, const fs::path& path) {
  // The descriptor is released even when close reports an error; never retry.
  if (::close(fd) != 0 && errno != EINTR) return fail(os_error_text("could not close", path, errno));
  return {};
}

Status PosixFileOps::rename_replace(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return fail(os_error_text("could not replace", to, errno));
  }
  return {};
}

void PosixFileOps::remove_file(const fs::path& path) { ::unlink(path.c_str()); }

Status PosixFileOps::sync_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text("could not open folder", dir, errno));
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; that is not a failed write.
  if (result != 0 && err != EINVAL && err != ENOTSUP) {
    return fail(os_error_text("could not flush folder", dir, err));
  }
  return {};
}

Status PosixFileOps::make_folder(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(os_error_text("could not create folder", dir, errno));
  }
  return {};
}

namespace {

// The fallback where a second name is not possible (another file system, a
// file system without links): the bytes, into a new owner-only file.
Status copy_bytes(const fs::path& from, const fs::path& to) {
  auto text = read_whole_file(from);
  if (!text) return fail(text.error());
  if (!text->has_value()) return fail(os_error_text("could not open", from, ENOENT));
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text("could not create", to, errno));
  PosixFileOps ops;
  Status written = ops.write_all(fd, **text, to);
  Status closed = ops.close_file(fd, to);
  if (written && !closed) written = closed;
  if (!written) ::unlink(to.c_str());
  return written;
}

}  // namespace

Status PosixFileOps::keep_copy(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    // The state file is ours and owner-only already; one made by hand may not be.
    if (::chmod(to.c_str(), 0600) != 0) {
      int err = errno;
      ::unlink(to.c_str());
      return fail(os_error_text("could not protect", to, err));
    }
    return {};
  }
  const int err = errno;
  if (err != EXDEV && err != EPERM && err != ENOTSUP && err != EMLINK && err != ENOSYS) {
    return fail(os_error_text("could not create", to, err));
  }
  return copy_bytes(from, to);
}

PosixFileOps& posix_file_ops() {
  static PosixFileOps ops;
  return ops;
}

Result<std::optional<std::string>> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(os_error_text("could not open", path, errno));
  }
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(os_error_text("could not read", path, err));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace talvio::store
