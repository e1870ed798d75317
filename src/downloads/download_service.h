// Downloads of every web view: where each file goes, and the desktop notice
// when it is complete or has failed.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "downloads/download_folder.h"

namespace talvio::downloads {

struct Notice {
  std::string title;
  std::string body;
};

Notice completion_notice(const std::string& file_name);
Notice failure_notice(const std::string& file_name, const std::string& reason);

class DownloadService {
 public:
  using Notify = std::function<void(const Notice&)>;

  DownloadService(std::filesystem::path folder, Notify notify);

  const std::filesystem::path& folder() const { return folder_.folder(); }

  // A new download suggested as `suggested`: its id and partial file.
  Result<Reservation> begin(std::string_view suggested);
  // All bytes arrived: the file gets its name and the person a notice.
  Result<std::filesystem::path> finished(uint64_t id);
  // Failed or cancelled: the partial file goes, the person gets a notice.
  void failed(uint64_t id, const std::string& reason);

  size_t running() const { return folder_.running(); }

 private:
  std::string name_of(uint64_t id);

  DownloadFolder folder_;
  Notify notify_;
  std::mutex mutex_;
  std::map<uint64_t, std::string> names_;
};

}  // namespace talvio::downloads
