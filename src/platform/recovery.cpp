#include "platform/recovery.h"

#include <algorithm>

namespace talvio::platform {

std::chrono::milliseconds LocalRecovery::pause_after_end(Clock::time_point now) {
  if (last_end_ && now - *last_end_ >= kLocalQuietSpell) run_ = 0;
  last_end_ = now;
  if (++run_ <= kQuickLocalReloads) return std::chrono::milliseconds(0);
  std::chrono::milliseconds pause = kFirstLocalPause;
  for (int extra = run_ - kQuickLocalReloads - 1; extra > 0 && pause < kLongestLocalPause; --extra) pause *= 2;
  return std::min(pause, kLongestLocalPause);
}

const char* web_process_end_text(WebProcessEnd end) {
  switch (end) {
    case WebProcessEnd::Crashed: return "crashed";
    case WebProcessEnd::MemoryLimit: return "went over its memory limit";
    case WebProcessEnd::OnPurpose: return "was ended";
  }
  return "ended";
}

}  // namespace talvio::platform
