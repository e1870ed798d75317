#include "chrome/sleep_rules.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace talvio::chrome {

std::chrono::milliseconds sleep_delay_from_setting(const char* seconds) {
  if (!seconds || !*seconds) return kDefaultSleepDelay;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(seconds, &end);
  if (errno != 0 || end == seconds || *end != '\0' || !std::isfinite(value) || value <= 0) return kDefaultSleepDelay;
  const double ms = value * 1000;
  if (ms < 1 || ms > static_cast<double>(kLongestSleepDelay.count())) return kDefaultSleepDelay;
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

AwakeReason awake_reason(const TabFacts& tab) {
  if (!tab.site) return AwakeReason::LocalPage;
  if (tab.asleep) return AwakeReason::Asleep;
  if (tab.playing_audio) return AwakeReason::Playing;
  if (tab.capturing) return AwakeReason::Capturing;
  if (tab.full_screen) return AwakeReason::FullScreen;
  if (tab.downloads > 0) return AwakeReason::Downloading;
  if (tab.working) return AwakeReason::Working;
  return AwakeReason::None;
}

std::string awake_reason_text(AwakeReason reason) {
  switch (reason) {
    case AwakeReason::LocalPage: return "Talvio's own pages stay awake.";
    case AwakeReason::Asleep: return "This tab is already asleep.";
    case AwakeReason::Playing: return "This tab is playing sound.";
    case AwakeReason::Capturing: return "This tab is using the microphone, camera or screen.";
    case AwakeReason::FullScreen: return "This tab is in full screen.";
    case AwakeReason::Downloading: return "This tab has a download running.";
    case AwakeReason::Working: return "This tab is still working on an answer.";
    case AwakeReason::None: break;
  }
  return "";
}

std::optional<SleepClock::time_point> window_due_at(const WindowFacts& window, std::chrono::milliseconds delay) {
  if (!window.sleeps_when_unseen || window.kept_awake || window.in_sight || !window.out_of_sight_since) {
    return std::nullopt;
  }
  return *window.out_of_sight_since + delay;
}

bool window_due(const WindowFacts& window, SleepClock::time_point now, std::chrono::milliseconds delay) {
  auto due = window_due_at(window, delay);
  return due && now >= *due;
}

}  // namespace talvio::chrome
