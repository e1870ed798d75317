// Page zoom: the steps a person moves through, and the levels remembered per
// profile folder (a tool's own, or per site) in a small file in that folder.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "common/atomic_file.h"
#include "common/result.h"

namespace talvio::chrome {

inline constexpr const char* kZoomFile = "zoom-levels.json";
// The key of a level that holds for every page of a profile (a tool's).
inline constexpr const char* kWholeProfile = "*";

// The next step up (direction > 0) or down (< 0) from `level` among 25 % …
// 500 %, held at the ends; 100 % for direction 0.
double zoom_step(double level, int direction);

// Levels by key, per folder. A folder's file is read on first use; a file
// that cannot be read is kept aside under another name and the folder starts
// afresh. Every change is written at once (through a temporary file).
class ZoomLevels {
 public:
  explicit ZoomLevels(FileSteps& steps = posix_file_steps());

  // The level remembered for `key`, 1 when none. Without a folder: 1.
  double level(const std::optional<std::filesystem::path>& folder, const std::string& key);
  // Remembers `level` for `key` (100 % forgets it). Without a folder nothing
  // is kept. Fails, saying why, when the file could not be written; the
  // level still holds for this run.
  Status remember(const std::optional<std::filesystem::path>& folder, const std::string& key, double level);

 private:
  std::map<std::string, double>& levels_of(const std::filesystem::path& folder);
  Status write_latest(const std::filesystem::path& folder);

  FileSteps& steps_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::map<std::string, double>> folders_;
  // Per folder, guarded by mutex_: changes made, and the change last written.
  std::map<std::filesystem::path, unsigned long long> changes_, written_;
  std::mutex write_mutex_;  // one file write at a time; never taken under mutex_
};

}  // namespace talvio::chrome
