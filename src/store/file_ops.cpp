#include "store/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace talvio::store {

namespace fs = std::filesystem;

Status FileOps::make_folder(const fs::path& dir) {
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
  FileSteps& steps = posix_file_steps();
  Status written = steps.write_all(fd, **text, to);
  Status closed = steps.close_file(fd, to);
  if (written && !closed) written = closed;
  if (!written) ::unlink(to.c_str());
  return written;
}

}  // namespace

Status FileOps::keep_copy(const fs::path& from, const fs::path& to) {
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

FileOps& posix_file_ops() {
  static FileOps ops;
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
