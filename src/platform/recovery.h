// When our own pages' web process ends unasked (a crash, the engine's memory
// limit), they always load again: a window has no controls but its top bar.
// A process that keeps ending gets a growing pause before each reload instead
// of a tight loop. Decided without the engine.
#pragma once

#include <chrono>
#include <optional>

#include "platform/window_system.h"

namespace talvio::platform {

// Ends that come less than kLocalQuietSpell apart make a run. The first
// kQuickLocalReloads of a run are met with a reload at once; each further one
// waits twice as long as the one before, from kFirstLocalPause up to
// kLongestLocalPause.
inline constexpr std::chrono::seconds kLocalQuietSpell{60};
inline constexpr int kQuickLocalReloads = 3;
inline constexpr std::chrono::milliseconds kFirstLocalPause{1000};
inline constexpr std::chrono::milliseconds kLongestLocalPause{10'000};

// The process ends of one local view.
class LocalRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // Records an end at `now`; gives how long to wait before loading the page again.
  std::chrono::milliseconds pause_after_end(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_end_;
  int run_ = 0;  // ends in the current run
};

// For the log: "crashed", "went over its memory limit", "was ended".
const char* web_process_end_text(WebProcessEnd end);

}  // namespace talvio::platform
