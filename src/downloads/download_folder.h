// Where downloads land and how a download's file comes and goes: a reserved
// unique name, a partial file beside it while bytes arrive, a rename that
// never replaces anything when it is complete, and no trace when it fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvio::downloads {

inline constexpr const char* kPartialSuffix = ".part";
// The engine's own file beside the destination while it writes.
inline constexpr const char* kEngineSuffix = ".wkdownload";

// The user's Downloads folder (the XDG user directory) or, when that is not
// set or is the home folder itself, ~/Downloads: files a site sends never
// land loose in the home folder.
std::filesystem::path downloads_folder(const char* xdg_download_dir, const std::string& home);

// Made with this mode when missing.
inline constexpr unsigned kFolderMode = 0755;

struct Reservation {
  uint64_t id = 0;
  std::string name;                // the file name the download is meant to get
  std::filesystem::path partial;   // where the bytes go until it is complete
};

class DownloadFolder {
 public:
  // `journal`: a file of ours listing the partial files of running downloads,
  // so that those a run left behind (it was killed) are found at the next
  // start without touching anyone else's; none when empty.
  explicit DownloadFolder(std::filesystem::path folder, std::filesystem::path journal = {});

  const std::filesystem::path& folder() const { return folder_; }

  // Reserves a safe, unique name for `suggested` (a website's text) and
  // creates the folder when it is missing.
  Result<Reservation> begin(std::string_view suggested);
  // Moves the partial file to its name, or to the next free name when that
  // was taken meanwhile; never replaces an existing file.
  Result<std::filesystem::path> finish(uint64_t id);
  // Removes the partial file of a failed or cancelled download.
  void abandon(uint64_t id);
  // On quitting: every running download's partial file goes.
  void abandon_all();
  // At start: removes the partial files the journal names from an earlier
  // run; gives back how many were removed.
  size_t remove_left_behind();

  // Names reserved by downloads still running (for tests).
  size_t running() const;

 private:
  bool taken(const std::string& name) const;
  void release(const Reservation& reservation);
  void write_journal() const;  // with mutex_ held

  std::filesystem::path folder_;
  std::filesystem::path journal_;
  mutable std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Reservation> running_;
  std::set<std::string> reserved_;  // names and partial names of running downloads
};

}  // namespace talvio::downloads
