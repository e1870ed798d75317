#include "chrome/chrome_state.h"

#include <thread>

namespace talvio::chrome {

ChromeState::~ChromeState() { wait_for_threads(); }

ChromeState::ConstructionGuard ChromeState::serialise_construction(const std::string& label) {
  return constructions_.take(label);
}

void ChromeState::set_sleep_settings(SleepSettings settings) {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  sleep_ = std::move(settings);
}

SleepSettings ChromeState::sleep_settings() {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  return sleep_;
}

void ChromeState::set_activity_settings(ActivitySettings settings) {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  activity_ = std::move(settings);
}

ActivitySettings ChromeState::activity_settings() {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  return activity_;
}

void ChromeState::set_window_list_listener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  window_list_listener_ = std::move(listener);
}

std::function<void()> ChromeState::window_list_listener() {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  return window_list_listener_;
}

void ChromeState::set_pane_popup_window(PanePopupWindow find) {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  pane_popup_window_ = std::move(find);
}

ChromeState::PanePopupWindow ChromeState::pane_popup_window() {
  std::lock_guard<std::mutex> lock(sleep_mutex_);
  return pane_popup_window_;
}

void ChromeState::start_thread(std::function<void()> task) {
  // Without a thread to be had the task is dropped: the request opens nothing.
  threads_.start(std::move(task));
}

void ChromeState::wait_for_threads() { threads_.wait(); }

// On the tracked threads, so that the end of a run waits for them too; they
// come from a person's clicks and drops, so a thread each is fine.
bool ChromeState::run_later(std::function<void()> task) { return threads_.start(std::move(task)); }

bool ChromeState::run_in_order(const std::string& window_label, std::function<void()> task) {
  return window_queues_.post(window_label, std::move(task));
}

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
      nlohmann::json record = {{"label", tab.label}, {"title", tab.title}, {"asleep", tab.asleep},
                               {"activity", activity_name(tab.activity.activity())}};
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
