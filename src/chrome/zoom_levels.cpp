#include "chrome/zoom_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"

namespace talvio::chrome {
namespace {

// Chromium's steps.
constexpr std::array<double, 17> kSteps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
constexpr double kSame = 0.001;

bool usable(double level) { return std::isfinite(level) && level >= kSteps.front() && level <= kSteps.back(); }

// Keys and levels of a file's text; none when it is not what we write.
std::optional<std::map<std::string, double>> parse_levels(const std::string& text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("levels") || !json["levels"].is_object()) return std::nullopt;
  std::map<std::string, double> levels;
  for (const auto& [key, value] : json["levels"].items()) {
    if (value.is_number() && usable(value.get<double>())) levels[key] = value.get<double>();
  }
  return levels;
}

std::optional<std::map<std::string, double>> read_levels(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::map<std::string, double>{};  // none yet
  std::ostringstream text;
  text << in.rdbuf();
  return parse_levels(text.str());
}

Status write_levels(FileSteps& steps, const std::filesystem::path& folder, const std::map<std::string, double>& levels) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("could not create folder " + folder.string() + ": " + error.message());
  nlohmann::json json = {{"version", 1}, {"levels", levels}};
  return write_file_atomically(folder / kZoomFile, json.dump(2) + "\n", steps);
}

}  // namespace

double zoom_step(double level, int direction) {
  if (direction == 0) return 1.0;
  if (direction > 0) {
    for (double step : kSteps) {
      if (step > level + kSame) return step;
    }
    return kSteps.back();
  }
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
    if (*it < level - kSame) return *it;
  }
  return kSteps.front();
}

std::map<std::string, double>& ZoomLevels::levels_of(const std::filesystem::path& folder) {
  auto found = folders_.find(folder);
  if (found != folders_.end()) return found->second;
  const auto file = folder / kZoomFile;
  auto levels = read_levels(file);
  if (!levels) {
    // Never lose what a person may want back: keep the file aside.
    std::error_code error;
    std::filesystem::rename(file, folder / (std::string(kZoomFile) + ".unreadable"), error);
    std::fprintf(stderr, "talvio: %s could not be read; kept aside, zoom levels start afresh\n", file.c_str());
    levels.emplace();
  }
  return folders_.emplace(folder, std::move(*levels)).first->second;
}

double ZoomLevels::level(const std::optional<std::filesystem::path>& folder, const std::string& key) {
  if (!folder) return 1.0;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto& levels = levels_of(*folder);
  auto it = levels.find(key);
  return it == levels.end() ? 1.0 : it->second;
}

ZoomLevels::ZoomLevels(FileSteps& steps) : steps_(steps) {}

Status ZoomLevels::remember(const std::optional<std::filesystem::path>& folder, const std::string& key,
                            double level) {
  if (!folder) return fail("no profile folder to keep the zoom level in");
  if (!usable(level)) return fail("not a zoom level: " + std::to_string(level));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& levels = levels_of(*folder);
    if (std::fabs(level - 1.0) < kSame) {
      levels.erase(key);
    } else {
      levels[key] = level;
    }
    ++changes_[*folder];
  }
  return write_latest(*folder);
}

// Off the levels' lock, which the main thread takes at every load commit:
// the levels are copied under it and written after. One write at a time, and
// always of the newest levels, so a slow write never puts older ones back.
Status ZoomLevels::write_latest(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> writing(write_mutex_);
  std::map<std::string, double> levels;
  unsigned long long change = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    change = changes_[folder];
    if (written_[folder] == change) return {};  // a write since took this change along
    levels = folders_.at(folder);
  }
  if (Status written = write_levels(steps_, folder, levels); !written) return written;
  std::lock_guard<std::mutex> lock(mutex_);
  written_[folder] = change;
  return {};
}

}  // namespace talvio::chrome
