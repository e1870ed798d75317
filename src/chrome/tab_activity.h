// What a site tab is doing for the person: nothing ("idle"), answering
// something they asked ("working"), or finished while they were elsewhere
// ("done"). The rules alone, on signals with times, so that a fake clock can
// check them.
//
// Signals: the person's own input in the view (the program sees it before the
// page does), the engine's resource loads of the view, and what an observer
// in an isolated script world of the page counted (the person's qualifying
// input events, text added to the document, a visible "Stop" button).
//
// A tab becomes working when, within kInputReach after a confirmed input, an
// answer is in progress: a request started after the input still open after
// kRequestHeld, a Stop button shown, or text still being added. It becomes
// done once none of these has held for kQuietForDone after it was working for
// at least kShortestWork; a request still open keeps it working (a model
// thinking). Without the person's input a page never becomes working,
// whatever it animates.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/window_system.h"

namespace talvio::chrome {

using ActivityClock = std::chrono::steady_clock;

enum class Activity { Idle, Working, Done };
// "idle", "working", "done": the `activity` member of chrome_tabs and list_open_windows.
const char* activity_name(Activity activity);
// The window's strongest: done, then working, then idle.
Activity strongest(Activity a, Activity b);

inline constexpr std::chrono::milliseconds kInputReach{10000};
inline constexpr std::chrono::milliseconds kRequestHeld{1000};
inline constexpr std::chrono::milliseconds kQuietForDone{1500};
inline constexpr std::chrono::milliseconds kShortestWork{2000};
// A native input counts once the observer saw the page receive a qualifying
// one (Enter in a field, a click on a button, a drop, a paste) within this.
inline constexpr std::chrono::milliseconds kInputConfirmation{2000};
// How often the observer of a tab that may be working is read.
inline constexpr std::chrono::milliseconds kObserverInterval{500};
// A reading not answered within this is given up (the page hangs).
inline constexpr std::chrono::milliseconds kReadingGivenUp{5000};
// Open requests followed per tab; a page opening more gains nothing.
inline constexpr std::size_t kMaxFollowedRequests = 2048;

// The observer's counters as read from the page's isolated world.
using ObserverReading = platform::PageObserverCounts;

class TabActivity {
 public:
  using Time = ActivityClock::time_point;

  // The person pressed a key or a button, dropped or pasted in the view.
  void input(Time now);
  void request_started(std::uint64_t id, Time now);
  void request_finished(std::uint64_t id);
  // One reading of the observer (taken at `now`).
  void observed(const ObserverReading& reading, Time now);
  // Applies the rules at `now`; true when the activity changed.
  bool update(Time now);
  // The person sees the tab: done gives way to idle. True when it did.
  bool seen();
  // The page went (asleep, its process ended, another page loaded):
  // whatever it was doing is over, without a finish; a finish the person has
  // not seen yet stays.
  void forget();

  Activity activity() const { return activity_; }
  // Whether the observer is worth reading now: an input waits for its
  // confirmation or its reach, or the tab is working. Never for an idle tab
  // the person has not touched.
  bool watching(Time now) const;
  // Whether to ask the observer now: watching, not asked within
  // kObserverInterval, and no answer still on its way (unless long overdue).
  // Asking is noted.
  bool take_reading_turn(Time now);
  // The answer came (or failed).
  void reading_answered() { reading_pending_ = false; }

  bool operator==(const TabActivity&) const = default;

 private:
  bool answer_in_progress(Time now) const;
  bool input_in_reach(Time now) const;

  Activity activity_ = Activity::Idle;
  std::optional<Time> native_input_;     // waiting for the observer to confirm it
  std::optional<Time> confirmed_input_;  // the person's last qualifying input
  std::optional<ObserverReading> last_reading_;
  std::optional<Time> last_reading_at_;
  bool text_growing_ = false;  // the last reading found text added since the one before
  bool stop_shown_ = false;
  std::map<std::uint64_t, Time> requests_;  // open, started after the input
  std::optional<Time> working_since_;
  std::optional<Time> last_held_;
  std::optional<Time> reading_asked_;
  bool reading_pending_ = false;
};

}  // namespace talvio::chrome
