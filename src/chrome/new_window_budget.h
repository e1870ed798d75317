// How many windows one page may open: a click each, and a few per second at
// most, so a page clicking for itself cannot flood its window with tabs.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace talvio::chrome {

// A page opens at most this many windows in any one second: a handful, more
// than a person clicks for (four sign-in buttons clicked in turn still open).
inline constexpr std::size_t kMaxNewWindowsPerSecond = 5;

// The times each view last opened a window, to hold it to the rate above.
class NewWindowBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // True, and counted, when `view_label` may open one more window at `now`.
  bool take(const std::string& view_label, Clock::time_point now);
  // The same at the budget's clock's time.
  bool take(const std::string& view_label);
  // Tests stop time with a clock of their own.
  void set_clock(std::function<Clock::time_point()> clock);

 private:
  std::mutex mutex_;
  std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
  std::map<std::string, std::deque<Clock::time_point>> opened_;
};

}  // namespace talvio::chrome
