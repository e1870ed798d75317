#include "chrome/new_window_budget.h"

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

bool NewWindowBudget::take(const std::string& view_label) {
  std::function<Clock::time_point()> clock;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    clock = clock_;
  }
  return take(view_label, clock());
}

void NewWindowBudget::set_clock(std::function<Clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

}  // namespace talvio::chrome
