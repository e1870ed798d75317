#include "chrome/chrome_state.h"

#include <system_error>
#include <thread>

namespace talvio::chrome {

ChromeState::~ChromeState() { wait_for_threads(); }

ChromeState::ConstructionGuard ChromeState::serialise_construction(const std::string& label) {
  std::shared_ptr<std::recursive_mutex> mutex;
  {
    std::lock_guard<std::mutex> lock(constructions_mutex_);
    for (auto it = constructions_.begin(); it != constructions_.end();) {
      it = it->second.expired() ? constructions_.erase(it) : std::next(it);
    }
    auto& slot = constructions_[label];
    mutex = slot.lock();
    if (!mutex) {
      mutex = std::make_shared<std::recursive_mutex>();
      slot = mutex;
    }
  }
  return ConstructionGuard(std::move(mutex));
}

void ChromeState::start_thread(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(threads_mutex_);
    ++running_threads_;
  }
  auto finished = [this] {
    std::lock_guard<std::mutex> lock(threads_mutex_);
    if (--running_threads_ == 0) threads_done_.notify_all();
  };
  try {
    std::thread([task = std::move(task), finished]() mutable {
      task();
      task = nullptr;  // its captures go before the state may
      finished();
    }).detach();
  } catch (const std::system_error&) {
    finished();  // no thread: the request opens nothing
  }
}

void ChromeState::wait_for_threads() {
  std::unique_lock<std::mutex> lock(threads_mutex_);
  threads_done_.wait(lock, [this] { return running_threads_ == 0; });
}

ChromeState& process_chrome_state() {
  static ChromeState* state = new ChromeState();
  return *state;
}

nlohmann::json describe(ChromeState& state) {
  auto entries = state.entries().lock();
  if (!entries) return {{"error", entries.error()}};
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [label, entry] : **entries) {
    nlohmann::json tabs = nlohmann::json::array();
    for (const auto& tab : entry.tabs) tabs.push_back({{"label", tab.label}, {"title", tab.title}});
    out[label] = {{"tabs", tabs},
                  {"active", entry.active},
                  {"dataFolder", entry.data_folder ? nlohmann::json(entry.data_folder->string()) : nullptr},
                  {"nextTabNumber", entry.next_tab_number}};
  }
  return out;
}

}  // namespace talvio::chrome
