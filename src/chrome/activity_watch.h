// Following what each site tab is doing (chrome/tab_activity): its view's
// signals reach the tab's record, a thread reads the observers of the tabs
// that may be working, and a change is told to the pages that show it (the
// top bar hears "chrome-tabs", the window lists "windows-changed"). A tab that
// finishes out of the person's sight asks for their attention.
#pragma once

#include <chrono>
#include <string>

#include "chrome/chrome_state.h"
#include "chrome/tab_activity.h"
#include "common/poked_thread.h"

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
// Window w is going: the notices of its tabs are taken back (on the main
// thread, before its entry goes).
void withdraw_finish_notices(Chrome& chrome, const std::string& window_label);
// The person clicked a finish notice: the window comes forward with the tab
// in front, and its marks clear. Nothing for a window or tab that is gone.
void show_finished_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label);

// One look at every tab that may be working: reads its observer (answers
// come on the main thread) and applies the rules at `now`. Gives whether any
// tab is still worth watching. A page is never asked twice at once, nor
// twice within kObserverInterval.
bool watch_working_tabs(Chrome& chrome, ActivityClock::time_point now);

// The thread that watches: every kObserverInterval while a tab may be
// working, asleep otherwise until a tab's input pokes it. Stopped as
// SleepScheduler is.
class ActivityWatcher : public PokedThread {
 public:
  // Installs `settings` (its watch replaced by this watcher's) and starts.
  ActivityWatcher(Chrome chrome, ActivitySettings settings);
  ~ActivityWatcher();

 private:
  Chrome chrome_;
};

}  // namespace talvio::chrome
