// Sleeping tabs: a tool or game window that nobody has seen for the sleep
// delay gives back the memory of its site tabs by ending their web processes;
// a tab wakes, in the same profile and where it was, when it is shown again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

// What asked a tab to sleep.
enum class SleepCause {
  Unseen,  // its window has been out of sight for the delay
  Asked,   // the person, for a tab behind the one in front
};

// Ends the tab's web process after noting its address, history and scroll
// position in its record; fails, changing nothing, when the tab must stay
// awake (the texts of awake_reason_text, or "The tab in front stays awake.").
Status put_tab_to_sleep(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                        SleepCause cause);
// The person's "Put to sleep now" for every tab of the window but the one in
// front; gives the labels of the tabs that fell asleep.
std::vector<std::string> put_other_tabs_to_sleep(Chrome& chrome, const std::string& window_label);

// How a sleeping tab is woken: by showing it (its page loads again) or by a
// navigation of its own that loads a page anyway.
enum class WakeBy { Reload, Navigation };
// Marks a sleeping tab awake and, for Reload, loads its address again in the
// same web view and profile; its scroll position comes back once the page
// has loaded. Nothing happens to a tab that is awake.
void wake_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
              WakeBy by = WakeBy::Reload);

bool tab_asleep(ChromeState& state, const std::string& window_label, const std::string& tab_label);
// A window with at least one site tab, all of them asleep.
bool window_asleep(ChromeState& state, const std::string& window_label);

// The window system says the person now sees window w, or no longer does
// (on the main thread: waking happens on a thread of its own).
void window_sight_changed(Chrome& chrome, const std::string& window_label, bool in_sight,
                          SleepClock::time_point now);

// Puts to sleep the tabs of every window that is due at `now`; gives when the
// next window will be due, none when no window is waiting.
std::optional<SleepClock::time_point> sleep_due_windows(Chrome& chrome, SleepClock::time_point now);

// Handlers of a site tab's page (main thread).
void tab_process_ended(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                       platform::WebProcessEnd why, SleepClock::time_point now);
void tab_page_loaded(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                     const std::string& uri);
// A page committed in the tab's view: after our memory page, the tab's own
// page is back and the tab awake.
void tab_page_committed(Chrome& chrome, const std::string& window_label, const std::string& tab_label);

}  // namespace talvio::chrome
