#include "downloads/download_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "downloads/file_name.h"

namespace talvio::downloads {
namespace {

std::string partial_name(const std::string& name) { return name + kPartialSuffix; }

// rename(2) that fails with EEXIST instead of replacing `to`.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

bool exists_no_follow(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::filesystem::path downloads_folder(const char* xdg_download_dir, const std::string& home) {
  if (xdg_download_dir && *xdg_download_dir) return xdg_download_dir;
  return home;
}

DownloadFolder::DownloadFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool DownloadFolder::taken(const std::string& name) const {
  const std::string partial = partial_name(name);
  return reserved_.count(name) || reserved_.count(partial) || exists_no_follow(folder_ / name) ||
         exists_no_follow(folder_ / partial);
}

Result<Reservation> DownloadFolder::begin(std::string_view suggested) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return fail("cannot create the Downloads folder " + folder_.string() + ": " + error.message());
  std::lock_guard<std::mutex> lock(mutex_);
  std::string name = unique_file_name(safe_file_name(suggested), [this](const std::string& n) { return taken(n); });
  Reservation reservation{next_id_++, name, folder_ / partial_name(name)};
  reserved_.insert(name);
  reserved_.insert(partial_name(name));
  running_[reservation.id] = reservation;
  return reservation;
}

Result<std::filesystem::path> DownloadFolder::finish(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return fail("no such download");
  Reservation reservation = it->second;
  running_.erase(it);
  release(reservation);
  std::string name = reservation.name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target = folder_ / name;
    int err = rename_no_replace(reservation.partial, target);
    if (err == 0) return target;
    if (err != EEXIST) {
      ::unlink(reservation.partial.c_str());
      return fail("cannot save " + name + ": " + std::strerror(err));
    }
    name = unique_file_name(reservation.name, [this](const std::string& n) { return taken(n); });
  }
  ::unlink(reservation.partial.c_str());
  return fail("cannot save " + reservation.name + ": every name is taken");
}

void DownloadFolder::abandon(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return;
  ::unlink(it->second.partial.c_str());
  release(it->second);
  running_.erase(it);
}

void DownloadFolder::release(const Reservation& reservation) {
  reserved_.erase(reservation.name);
  reserved_.erase(partial_name(reservation.name));
}

size_t DownloadFolder::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_.size();
}

}  // namespace talvio::downloads
