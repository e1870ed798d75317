#include "downloads/download_service.h"

#include <cstdio>

namespace talvio::downloads {

Notice completion_notice(const std::string& file_name) { return {"Download complete", file_name}; }

Notice failure_notice(const std::string& file_name, const std::string& reason) {
  return {"Download failed", reason.empty() ? file_name : file_name + ": " + reason};
}

const char* state_name(DownloadState state) {
  switch (state) {
    case DownloadState::Waiting: return "waiting";
    case DownloadState::Running: return "running";
    case DownloadState::Complete: return "complete";
    case DownloadState::Failed: return "failed";
    case DownloadState::Blocked: return "blocked";
  }
  return "";
}

AutomaticDownloads::AutomaticDownloads(Remembered remembered, Ask ask)
    : remembered_(std::move(remembered)), ask_(std::move(ask)) {}

void AutomaticDownloads::decide(const DownloadRequest& request, const std::function<void()>& asking,
                                std::function<void(bool)> done) {
  // The person's own click, and the program's own downloads, need no permission.
  if (request.user_gesture || request.view_label.empty()) return done(true);
  // A page with no origin of its own cannot be asked about, nor remembered.
  if (request.origin.empty() || request.origin == "null") return done(false);
  std::optional<bool> known = remembered_ ? remembered_(request.profile_folder, request.origin) : std::nullopt;
  if (known) return done(*known);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (used_.insert({request.view_label, request.origin}).second) return done(true);
  }
  if (!ask_) return done(false);
  asking();
  ask_(request, std::move(done));
}

DownloadService::DownloadService(Setup setup)
    : folder_(std::move(setup.folder), std::move(setup.journal)),
      notify_(std::move(setup.notify)),
      automatic_(std::move(setup.remembered), std::move(setup.ask)) {}

uint64_t DownloadService::add_entry(const DownloadRequest& request, DownloadState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  DownloadEntry entry;
  entry.number = entries_.size() + 1;
  entry.name = request.suggested;
  entry.origin = request.origin;
  entry.state = state;
  entries_.push_back(std::move(entry));
  return entries_.back().number;
}

void DownloadService::update(uint64_t number, const std::function<void(DownloadEntry&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (number >= 1 && number <= entries_.size()) change(entries_[number - 1]);
}

void DownloadService::request(const DownloadRequest& request, Started started) {
  const uint64_t number = add_entry(request, DownloadState::Running);
  auto asking = [this, number] { update(number, [](DownloadEntry& e) { e.state = DownloadState::Waiting; }); };
  automatic_.decide(request, asking, [this, number, suggested = request.suggested, started](bool allow) {
    if (allow) return start(number, suggested, started);
    update(number, [](DownloadEntry& e) {
      e.state = DownloadState::Blocked;
      e.reason = "blocked: the site may not download several files";
    });
    started(fail("blocked: the site may not download several files"));
  });
}

void DownloadService::start(uint64_t number, const std::string& suggested, const Started& started) {
  auto reservation = folder_.begin(suggested);
  if (!reservation) {
    update(number, [&](DownloadEntry& e) {
      e.state = DownloadState::Failed;
      e.reason = reservation.error();
    });
    return started(std::move(reservation));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_[reservation->id] = number;
    DownloadEntry& entry = entries_[number - 1];
    entry.state = DownloadState::Running;
    entry.name = reservation->name;
  }
  started(std::move(reservation));
}

std::optional<uint64_t> DownloadService::take_running(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = running_.find(id);
  if (it == running_.end()) return std::nullopt;
  uint64_t number = it->second;
  running_.erase(it);
  return number;
}

Result<std::filesystem::path> DownloadService::finished(uint64_t id) {
  std::optional<uint64_t> number = take_running(id);
  auto saved = folder_.finish(id);
  if (!number) return saved;
  std::string name;
  update(*number, [&](DownloadEntry& e) {
    name = e.name;
    e.state = saved ? DownloadState::Complete : DownloadState::Failed;
    if (saved) {
      e.path = *saved;
      e.name = saved->filename().string();
    } else {
      e.reason = saved.error();
    }
  });
  if (notify_) notify_(saved ? completion_notice(saved->filename().string()) : failure_notice(name, saved.error()));
  return saved;
}

void DownloadService::failed(uint64_t id, const std::string& reason) {
  std::optional<uint64_t> number = take_running(id);
  folder_.abandon(id);
  if (!number) return;
  std::string name;
  update(*number, [&](DownloadEntry& e) {
    name = e.name;
    e.state = DownloadState::Failed;
    e.reason = reason;
  });
  if (notify_) notify_(failure_notice(name, reason));
}

void DownloadService::abandon_all() {
  folder_.abandon_all();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, number] : running_) {
    entries_[number - 1].state = DownloadState::Failed;
    entries_[number - 1].reason = "the program quit";
  }
  running_.clear();
}

std::vector<DownloadEntry> DownloadService::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

}  // namespace talvio::downloads
