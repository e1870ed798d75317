#include "downloads/download_service.h"

namespace talvio::downloads {

Notice completion_notice(const std::string& file_name) { return {"Download complete", file_name}; }

Notice failure_notice(const std::string& file_name, const std::string& reason) {
  return {"Download failed", reason.empty() ? file_name : file_name + ": " + reason};
}

DownloadService::DownloadService(std::filesystem::path folder, Notify notify)
    : folder_(std::move(folder)), notify_(std::move(notify)) {}

Result<Reservation> DownloadService::begin(std::string_view suggested) {
  auto reservation = folder_.begin(suggested);
  if (reservation) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_[reservation->id] = reservation->name;
  }
  return reservation;
}

std::string DownloadService::name_of(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = names_.find(id);
  if (it == names_.end()) return {};
  std::string name = it->second;
  names_.erase(it);
  return name;
}

Result<std::filesystem::path> DownloadService::finished(uint64_t id) {
  std::string name = name_of(id);
  auto saved = folder_.finish(id);
  if (notify_ && !name.empty()) {
    notify_(saved ? completion_notice(saved->filename().string()) : failure_notice(name, saved.error()));
  }
  return saved;
}

void DownloadService::failed(uint64_t id, const std::string& reason) {
  std::string name = name_of(id);
  folder_.abandon(id);
  if (notify_ && !name.empty()) notify_(failure_notice(name, reason));
}

}  // namespace talvio::downloads
