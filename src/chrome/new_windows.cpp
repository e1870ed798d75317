#include "chrome/new_windows.h"

#include "chrome/chrome.h"

namespace talvio::chrome {

bool NewWindowBudget::take(const std::string& view_label, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto second_ago = now - std::chrono::seconds(1);
  // Views that opened nothing in the last second are forgotten.
  for (auto it = opened_.begin(); it != opened_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() <= second_ago) times.pop_front();
    it = times.empty() ? opened_.erase(it) : std::next(it);
  }
  auto& times = opened_[view_label];
  if (times.size() >= kMaxNewWindowsPerSecond) return false;
  times.push_back(now);
  return true;
}

std::function<void(const platform::NewWindowRequest&)> new_window_handler(Chrome chrome, std::string window_label,
                                                                         std::string tab_label) {
  return [chrome, window_label, tab_label](const platform::NewWindowRequest& request) {
    if (!request.user_gesture) return;  // pop-ups need a click
    if (!chrome.state.new_window_budget().take(tab_label, NewWindowBudget::Clock::now())) return;
    (void)chrome.state.run_later([chrome, window_label, url = request.url]() mutable {
      (void)chrome_add_tab(chrome, window_label, "site", url);
    });
  };
}

}  // namespace talvio::chrome
