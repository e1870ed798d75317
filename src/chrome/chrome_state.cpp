#include "chrome/chrome_state.h"

#include <thread>

namespace talvio::chrome {

ChromeState::~ChromeState() { wait_for_threads(); }

namespace {

// The mutex of `label` in `locks`, made when no one holds one; the caller
// holds `guard`.
std::shared_ptr<std::recursive_mutex> mutex_for(std::map<std::string, std::weak_ptr<std::recursive_mutex>>& locks,
                                                const std::string& label) {
  for (auto it = locks.begin(); it != locks.end();) {
    it = it->second.expired() ? locks.erase(it) : std::next(it);
  }
  auto& slot = locks[label];
  auto mutex = slot.lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    slot = mutex;
  }
  return mutex;
}

}  // namespace

ChromeState::ConstructionGuard ChromeState::serialise_construction(const std::string& label) {
  std::shared_ptr<std::recursive_mutex> mutex;
  {
    std::lock_guard<std::mutex> lock(constructions_mutex_);
    mutex = mutex_for(constructions_, label);
  }
  return ConstructionGuard(std::move(mutex));
}

ChromeState::ConstructionGuard ChromeState::serialise_tab_life(const std::string& tab_label) {
  std::shared_ptr<std::recursive_mutex> mutex;
  {
    std::lock_guard<std::mutex> lock(constructions_mutex_);
    mutex = mutex_for(tab_lives_, tab_label);
  }
  return ConstructionGuard(std::move(mutex));
}

void ChromeState::set_sleep_settings(SleepSettings settings) {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  sleep_ = std::move(settings);
}

SleepSettings ChromeState::sleep_settings() {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  return sleep_;
}

void ChromeState::start_thread(std::function<void()> task) {
  // Without a thread to be had the task is dropped: the request opens nothing.
  threads_.start(std::move(task));
}

void ChromeState::wait_for_threads() { threads_.wait(); }

// On the tracked threads, so that the end of a run waits for them too; they
// come from a person's clicks and drops, so a thread each is fine.
bool ChromeState::run_later(std::function<void()> task) { return threads_.start(std::move(task)); }

void ChromeState::set_default_profile_folder(std::filesystem::path folder) {
  std::lock_guard<std::mutex> lock(folder_mutex_);
  default_profile_folder_ = std::move(folder);
}

std::optional<std::filesystem::path> ChromeState::default_profile_folder() {
  std::lock_guard<std::mutex> lock(folder_mutex_);
  return default_profile_folder_;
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
    for (const auto& tab : entry.tabs) {
      nlohmann::json record = {{"label", tab.label}, {"title", tab.title}, {"asleep", tab.asleep}};
      if (tab.asleep) {
        record["url"] = tab.url;
        record["scroll"] = {{"x", tab.scroll.x}, {"y", tab.scroll.y}};
        record["history"] = {{"back", tab.history.back}, {"forward", tab.history.forward}};
      }
      tabs.push_back(std::move(record));
    }
    out[label] = {{"tabs", tabs},
                  {"active", entry.active},
                  {"dataFolder", entry.data_folder ? nlohmann::json(entry.data_folder->string()) : nullptr},
                  {"nextTabNumber", entry.next_tab_number},
                  {"fullScreen", full_screen_name(entry.full_screen)},
                  {"closedTabs", entry.closed_tabs.size()},
                  {"find", {{"view", entry.find.view}, {"text", entry.find.text}, {"index", entry.find.index},
                            {"matches", entry.find.matches}}},
                  {"inSight", entry.in_sight}};
  }
  return out;
}

FullScreen full_screen_of(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return FullScreen::None;
  auto it = (*entries)->find(window_label);
  return it == (*entries)->end() ? FullScreen::None : it->second.full_screen;
}

const char* full_screen_name(FullScreen full_screen) {
  switch (full_screen) {
    case FullScreen::Page: return "page";
    case FullScreen::Window: return "window";
    case FullScreen::None: break;
  }
  return "none";
}

}  // namespace talvio::chrome
