// Following what each site tab is doing (chrome/tab_activity): its view's
// signals reach the tab's record, a thread reads the observers of the tabs
// that may be working, and a change is told to the pages that show it (the
// top bar hears "chrome-tabs", the window lists "windows-changed"). A tab that
// finishes out of the person's sight asks for their attention.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "chrome/chrome_state.h"
#include "chrome/tab_activity.h"

namespace talvio::chrome {

// At most one notice per tab within this.
inline constexpr std::chrono::milliseconds kFinishNoticeGap{10000};
// The page's title in a notice is cut to this many characters.
inline constexpr std::size_t kFinishNoticeBodyCharacters = 100;

// The window's tabs' strongest activity (idle for a window that is not known).
Activity window_activity(ChromeState& state, const std::string& window_label);

// The body of a finish notice: the title without control or bidi
// characters, cut to kFinishNoticeBodyCharacters.
std::string finish_notice_body(const std::string& page_title);

// Gives a site tab's view the handler of its signs of activity.
void watch_site_activity(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                         platform::WebViewOptions& view);
// The tab's page went (another page committed, its process ended, it fell
// asleep): whatever it was doing is over, and no finish is told.
void tab_activity_ended(Chrome& chrome, const std::string& window_label, const std::string& tab_label);
// The person may now see the tab in front of window w (the window got the
// focus, or a tab came to the front): a done tab they see is idle again,
// and the window stops asking for attention.
void front_tab_maybe_seen(Chrome& chrome, const std::string& window_label);
// The person clicked a finish notice: the window comes forward with the tab
// in front, and its marks clear. Nothing for a window or tab that is gone.
void show_finished_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label);

// One look at every tab that may be working: reads its observer (answers
// come on the main thread) and applies the rules at `now`. Gives whether any
// tab is still worth watching. `reading` holds the tabs whose reading is
// still on its way, so that a slow page is never asked twice at once.
bool watch_working_tabs(Chrome& chrome, ActivityClock::time_point now);

// The thread that watches: every kObserverInterval while a tab may be
// working, asleep otherwise until a tab's input wakes it.
class ActivityWatcher {
 public:
  // Installs `settings` (its watch replaced by this watcher's) and starts.
  ActivityWatcher(Chrome chrome, ActivitySettings settings);
  ~ActivityWatcher();
  ActivityWatcher(const ActivityWatcher&) = delete;
  ActivityWatcher& operator=(const ActivityWatcher&) = delete;

  void poke();
  // As SleepScheduler: keep the main loop turning until finished().
  void request_stop();
  bool finished() const { return finished_.load(); }

 private:
  void run();

  Chrome chrome_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;
  bool stopping_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace talvio::chrome
