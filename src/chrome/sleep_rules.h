// When a tab may sleep: the rules alone, on plain facts, so that they can be
// checked without windows or pages.
//
// A sleeping tab's web process has been ended to give its memory back; the
// tab keeps its address, title and history and loads again when it is shown.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace talvio::chrome {

using SleepClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDefaultSleepDelay = std::chrono::minutes(15);
// Longer than this is taken for a mistake, not a wish.
inline constexpr std::chrono::milliseconds kLongestSleepDelay = std::chrono::hours(24);

// The delay a setting names, in seconds ("1", "900", "0.5"); anything else,
// zero, a negative or an absurd value gives the default.
std::chrono::milliseconds sleep_delay_from_setting(const char* seconds);

// What one tab is doing, as far as sleeping goes.
struct TabFacts {
  bool site = true;  // home tabs show a local page, which stays awake
  bool asleep = false;
  bool playing_audio = false;
  bool capturing = false;  // microphone, camera or screen
  bool full_screen = false;
  unsigned downloads = 0;  // still running
  bool working = false;    // answering what the person asked (chrome/tab_activity)
};

// Why a tab stays awake; None when it may sleep.
enum class AwakeReason { None, LocalPage, Asleep, Playing, Capturing, FullScreen, Downloading, Working };
AwakeReason awake_reason(const TabFacts& tab);
// The sentence a person is told when asking a tab to sleep that must not.
std::string awake_reason_text(AwakeReason reason);

// What a window is, as far as sleeping goes.
struct WindowFacts {
  bool sleeps_when_unseen = false;  // tool and game windows
  bool kept_awake = false;          // the person switched sleeping off for it
  bool in_sight = true;
  std::optional<SleepClock::time_point> out_of_sight_since;
};

// Whether the window's tabs are due to sleep at `now`: out of sight for the
// whole delay.
bool window_due(const WindowFacts& window, SleepClock::time_point now, std::chrono::milliseconds delay);
// When the window will be due if it stays out of sight; none when it never will.
std::optional<SleepClock::time_point> window_due_at(const WindowFacts& window, std::chrono::milliseconds delay);

}  // namespace talvio::chrome
