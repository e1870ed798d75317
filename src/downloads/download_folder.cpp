#include "downloads/download_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
  const auto normal = [](const std::filesystem::path& path) {
    auto out = path.lexically_normal();
    return out.has_filename() ? out : out.parent_path();  // "/h/" is "/h"
  };
  if (xdg_download_dir && *xdg_download_dir && normal(xdg_download_dir) != normal(home)) return xdg_download_dir;
  return std::filesystem::path(home) / "Downloads";
}

DownloadFolder::DownloadFolder(std::filesystem::path folder, std::filesystem::path journal)
    : folder_(std::move(folder)), journal_(std::move(journal)) {}

namespace {

// The engine writes beside the destination first and renames when done; a
// run that ends mid-download can leave either.
void remove_partial(const std::filesystem::path& partial) {
  ::unlink(partial.c_str());
  ::unlink((partial.string() + kEngineSuffix).c_str());
}

Status make_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return {};
  std::filesystem::create_directories(folder.parent_path(), error);
  if (!error && ::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::generic_category());
  }
  if (error) return fail("cannot create the Downloads folder " + folder.string() + ": " + error.message());
  return {};
}

}  // namespace

bool DownloadFolder::taken(const std::string& name) const {
  const std::string partial = partial_name(name);
  return reserved_.count(name) || reserved_.count(partial) || exists_no_follow(folder_ / name) ||
         exists_no_follow(folder_ / partial);
}

Result<Reservation> DownloadFolder::begin(std::string_view suggested) {
  if (Status made = make_folder(folder_); !made) return fail(made.error());
  std::lock_guard<std::mutex> lock(mutex_);
  std::string name = unique_file_name(safe_file_name(suggested), [this](const std::string& n) { return taken(n); });
  Reservation reservation{next_id_++, name, folder_ / partial_name(name)};
  reserved_.insert(name);
  reserved_.insert(partial_name(name));
  running_[reservation.id] = reservation;
  write_journal();
  return reservation;
}

Result<std::filesystem::path> DownloadFolder::finish(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return fail("no such download");
  Reservation reservation = it->second;
  running_.erase(it);
  release(reservation);
  write_journal();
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
  remove_partial(it->second.partial);
  release(it->second);
  running_.erase(it);
  write_journal();
}

void DownloadFolder::abandon_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, reservation] : running_) {
    remove_partial(reservation.partial);
    release(reservation);
  }
  running_.clear();
  write_journal();
}

// One partial path a line; written whole each time (a handful of lines).
void DownloadFolder::write_journal() const {
  if (journal_.empty()) return;
  if (running_.empty()) {
    ::unlink(journal_.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(journal_.parent_path(), ignored);
  std::filesystem::path tmp = journal_;
  tmp += ".tmp";
  if (FILE* out = std::fopen(tmp.c_str(), "w")) {
    for (const auto& [id, reservation] : running_) std::fprintf(out, "%s\n", reservation.partial.c_str());
    if (std::fclose(out) == 0 && std::rename(tmp.c_str(), journal_.c_str()) == 0) return;
  }
  ::unlink(tmp.c_str());
  std::fprintf(stderr, "talvio: cannot note running downloads in %s\n", journal_.c_str());
}

size_t DownloadFolder::remove_left_behind() {
  if (journal_.empty()) return 0;
  size_t removed = 0;
  if (FILE* in = std::fopen(journal_.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof(line), in)) {
      std::string path(line);
      if (!path.empty() && path.back() == '\n') path.pop_back();
      // Only partial files of ours, in the folder they were made in.
      std::filesystem::path partial(path);
      if (partial.parent_path() != folder_ || !path.ends_with(kPartialSuffix)) continue;
      if (exists_no_follow(partial) || exists_no_follow(path + kEngineSuffix)) ++removed;
      remove_partial(partial);
    }
    std::fclose(in);
  }
  ::unlink(journal_.c_str());
  return removed;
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
