#include "store/state_store.h"

#include <exception>
#include <system_error>
#include <utility>

#include "store/app_state_shape.h"
#include "store/utf8.h"

namespace talvio::store {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor on every path out, also when a step throws.
class OpenFile {
 public:
  OpenFile(FileOps& ops, int fd, const fs::path& path) : ops_(ops), fd_(fd), path_(path) {}
  ~OpenFile() {
    if (fd_ >= 0) (void)ops_.close_file(fd_, path_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }
  Status close() { return ops_.close_file(std::exchange(fd_, -1), path_); }

 private:
  FileOps& ops_;
  int fd_;
  const fs::path& path_;
};

}  // namespace

StateStore::StateStore(FileOps& ops) : ops_(ops) {}

// No lock: the state file is only ever replaced whole by a rename, so a read
// sees the old or the new document, never a mixture.
Result<std::string> StateStore::read(const fs::path& store_dir) const {
  try {
    const fs::path state = store_dir / kStateFileName;
    auto text = read_whole_file(state);
    if (!text) return fail(text.error());
    if (!text->has_value()) return std::string();
    if (auto bad = first_invalid_utf8(**text)) {
      return fail(state.string() + " is not valid UTF-8 text (invalid byte at offset " +
                  std::to_string(*bad) + ")");
    }
    return std::move(**text);
  } catch (const std::exception& e) {
    return fail(std::string("store_read failed: ") + e.what());
  }
}

Status StateStore::write(const fs::path& store_dir, const std::string& contents,
                         const std::optional<std::string>& expected) {
  try {
    if (auto shape = check_app_state_text(contents); !shape) return shape;
    std::error_code ec;
    const bool created = fs::create_directories(store_dir, ec);
    if (ec) return fail("could not create " + store_dir.string() + ": " + ec.message());
    // A new folder's own entry must reach the disk too, or a power cut could
    // take the first state file with it. Best effort: the write reports its own flush.
    if (created) (void)ops_.sync_directory(store_dir.parent_path());
    return write_locked(store_dir, contents, expected);
  } catch (const std::exception& e) {
    // Nothing throws through to the caller; an exception that left the write
    // lock has marked it broken on the way out.
    return fail(std::string("store_write failed: ") + e.what());
  }
}

Status StateStore::write_locked(const fs::path& store_dir, const std::string& contents,
                                const std::optional<std::string>& expected) {
  auto guard = write_lock_.lock();
  if (!guard) return fail(guard.error());
  if (expected) {
    // Compared under the lock, so no other write can slip in between.
    auto current = read_whole_file(store_dir / kStateFileName);
    if (!current) return fail(current.error());
    if (current->value_or(std::string()) != *expected) return fail(kChangedRefusal);
  }
  return replace_state_file(store_dir, contents);
}

Status StateStore::replace_state_file(const fs::path& store_dir, const std::string& contents) {
  const fs::path temp = store_dir / kTempFileName;
  const fs::path state = store_dir / kStateFileName;
  auto fd = ops_.create_truncate(temp);
  if (!fd) return fail(fd.error());
  {
    OpenFile file(ops_, *fd, temp);
    Status written = ops_.write_all(file.fd(), contents, temp);
    if (written) written = ops_.sync_file(file.fd(), temp);
    if (!written) return written;  // the temporary file stays; the next write truncates it
    if (Status closed = file.close(); !closed) return closed;
  }
  if (Status renamed = ops_.rename_replace(temp, state); !renamed) {
    ops_.remove_file(temp);
    return renamed;
  }
  return ops_.sync_directory(store_dir);
}

StateStore& process_state_store() {
  static StateStore store;
  return store;
}

Result<std::string> read_state(const fs::path& store_dir) { return process_state_store().read(store_dir); }

Status write_state(const fs::path& store_dir, const std::string& contents,
                   const std::optional<std::string>& expected) {
  return process_state_store().write(store_dir, contents, expected);
}

}  // namespace talvio::store
