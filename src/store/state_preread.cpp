#include "store/state_preread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "store/state_store.h"

namespace talvio::store {

namespace fs = std::filesystem;

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

StatePreread::Version version_of(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The version at `path` now; nothing when it cannot be told (other than missing).
std::optional<StatePreread::Version> version_at(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return version_of(info);
  if (errno == ENOENT || errno == ENOTDIR) return StatePreread::Version{};
  return std::nullopt;
}

}  // namespace

bool StatePreread::Version::operator==(const Version& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         same_time(modified, other.modified) && same_time(changed, other.changed);
}

StatePreread::StatePreread(Reader read, SetAside set_aside)
    : read_(std::move(read)), set_aside_(std::move(set_aside)) {}

StatePreread::~StatePreread() {
  if (thread_.joinable()) thread_.join();
  if (pinned_fd_ >= 0) ::close(pinned_fd_);
}

bool StatePreread::start(const fs::path& store_dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return false;
  store_dir_ = store_dir;
  try {
    thread_ = std::thread([this] { read_ahead(); });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

void StatePreread::read_ahead() {
  const fs::path file = store_dir_ / kStateFileName;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  auto before = version_at(file);
  auto text = read_(store_dir_);
  auto after = version_at(file);
  struct stat pinned {};
  bool pinned_is_read = fd < 0 ? (before && !before->exists) : (::fstat(fd, &pinned) == 0 && before &&
                                                                version_of(pinned) == *before);
  // Only a read that saw one unchanged version answers ahead.
  if (before && after && *before == *after && pinned_is_read) {
    if (before->exists && text.ok() && set_aside(file, text.value(), *before)) {
      ::close(fd);
      return;
    }
    pinned_fd_ = fd;
    version_ = before;
    text_ = std::move(text);
  } else if (fd >= 0) {
    ::close(fd);
  }
}

// True when the file was kept aside and is gone: the answer ahead is then "no file".
bool StatePreread::set_aside(const fs::path& file, const std::string& text, const Version& version) {
  if (!set_aside_) return false;
  auto kept = set_aside_(store_dir_, text, version);
  if (!kept) return false;
  kept_aside_ = *kept;
  auto now = version_at(file);
  if (!now || now->exists) return false;
  version_ = now;
  text_ = std::string();
  return true;
}

std::string StatePreread::take_kept_aside() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) thread_.join();
  return std::exchange(kept_aside_, std::string());
}

std::optional<Result<std::string>> StatePreread::take(const fs::path& store_dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) thread_.join();
  if (!started_ || store_dir != store_dir_) return std::nullopt;
  std::optional<Result<std::string>> answer;
  if (text_ && version_ && version_at(store_dir_ / kStateFileName) == version_) answer = std::move(text_);
  text_.reset();
  version_.reset();
  if (pinned_fd_ >= 0) ::close(std::exchange(pinned_fd_, -1));
  return answer;
}

StatePreread& process_state_preread() {
  static StatePreread preread(
      [](const fs::path& store_dir) { return read_state(store_dir); },
      [](const fs::path& store_dir, const std::string& text,
         const StatePreread::Version& version) -> std::optional<std::string> {
        const FileIdentity identity{static_cast<unsigned long long>(version.device),
                                    static_cast<unsigned long long>(version.inode),
                                    static_cast<unsigned long long>(version.size),
                                    static_cast<long long>(version.modified.tv_sec) * 1000000000LL +
                                        version.modified.tv_nsec};
        auto kept = set_aside_unusable_state(store_dir, text, identity);
        if (!kept) return std::nullopt;
        return kept.value();
      });
  return preread;
}

}  // namespace talvio::store
