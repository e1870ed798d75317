// What a website's request for a new window opens: the one place that
// decides it. Today a request becomes a new site tab of the same window, and
// only when the person clicked for it, a few per second at most.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/window_system.h"

namespace talvio::chrome {

struct Chrome;

// A page opens at most this many windows in any one second.
inline constexpr std::size_t kMaxNewWindowsPerSecond = 3;

// The times each view last opened a window, to hold it to the rate above.
class NewWindowBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // True, and counted, when `view_label` may open one more window at `now`.
  bool take(const std::string& view_label, Clock::time_point now);

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> opened_;
};

// The handler for the site tab `tab_label` of window `window_label`: a request
// made without a click opens nothing; one made with a click opens the address
// as a new active site tab of the same window, on the chrome state's worker
// (never a thread per request). Addresses that are not http or https, a full
// window or a closed one open nothing.
std::function<void(const platform::NewWindowRequest&)> new_window_handler(Chrome chrome, std::string window_label,
                                                                         std::string tab_label);

}  // namespace talvio::chrome
