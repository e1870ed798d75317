#include "chrome/chrome_state.h"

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
  // Without a thread to be had the task is dropped: the request opens nothing.
  threads_.start(std::move(task));
}

void ChromeState::wait_for_threads() { threads_.wait(); }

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
