#include "store/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "store/app_state_shape.h"
#include "store/file_ops.h"
#include "store/kept_copies.h"
#include "store/state_store.h"
#include "store/utf8.h"

namespace talvio::store {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
  std::string out = "\"";
  out += path.filename().string();
  out += '"';
  return out;
}

std::string os_text(int err) { return std::system_category().message(err); }

std::string megabytes(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// Why `text` is not app state ("it is not UTF-8 text", ...), or "".
std::string fault_of(const std::string& text) {
  if (first_invalid_utf8(text)) return "it is not UTF-8 text";
  if (auto fault = app_state_fault(text)) return "it " + *fault;
  return {};
}

}  // namespace

Result<std::string> read_backup(const fs::path& store_dir, const std::string& name) {
  if (!backup_time(name)) return fail("\"" + name + "\" is not the name of a backup");
  const fs::path path = store_dir / kBackupFolderName / name;
  auto text = read_whole_file(path);
  if (!text) return fail("Talvio could not read the backup " + quoted(path) + ": " + text.error());
  if (!text->has_value()) return fail("The backup " + quoted(path) + " is no longer there.");
  if (std::string fault = fault_of(**text); !fault.empty()) {
    return fail("The backup " + quoted(path) + " is not Talvio saved state: " + fault + ".");
  }
  return std::move(**text);
}

Result<std::string> read_import(const fs::path& path, std::uintmax_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("Talvio could not open " + quoted(path) + ": " + os_text(errno) + ".");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(quoted(path) + " is not a file Talvio can import.");
  }
  const auto too_large = [&](std::uintmax_t size) {
    return fail(quoted(path) + " is too large to be Talvio saved state (" + megabytes(size) + "; the most is " +
                megabytes(limit) + ").");
  };
  // Decided before reading: a huge file is never loaded into memory.
  if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    ::close(fd);
    return too_large(static_cast<std::uintmax_t>(info.st_size));
  }
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail("Talvio could not read " + quoted(path) + ": " + os_text(err) + ".");
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) {  // it grew while being read
      ::close(fd);
      return too_large(text.size());
    }
  }
  ::close(fd);
  if (std::string fault = fault_of(text); !fault.empty()) {
    return fail(quoted(path) + " is not Talvio saved state: " + fault + ".");
  }
  return text;
}

Result<std::string> read_for_export(const fs::path& store_dir) {
  auto text = read_whole_file(store_dir / kStateFileName);
  if (!text) return fail("Talvio could not read its saved state: " + text.error());
  if (!text->has_value()) return fail("There is no saved state to export yet.");
  if (std::string fault = fault_of(**text); !fault.empty()) {
    return fail("The saved state cannot be exported: " + fault + ".");
  }
  return std::move(**text);
}

Status write_export(const fs::path& path, const std::string& text, FileSteps& steps) {
  Status written = write_file_atomically(path, text, steps, fs::path(path.string() + ".talvio-part"));
  if (!written) return fail("Talvio could not save " + quoted(path) + ": " + written.error() + ".");
  return {};
}

}  // namespace talvio::store
