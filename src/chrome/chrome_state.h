// The chrome state: every custom-chrome window's tabs, active tab, profile
// folder and next tab number, by window label, behind one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chrome/compare_layout.h"
#include "chrome/new_window_budget.h"
#include "chrome/sleep_rules.h"
#include "chrome/tab_activity.h"
#include "chrome/zoom_levels.h"
#include "common/guarded.h"
#include "common/serial_queues.h"
#include "common/thread_tracker.h"
#include "common/turns.h"
#include "platform/window_system.h"

namespace talvio::chrome {

struct TabRecord {
  TabRecord(std::string label_, std::string title_ = "") : label(std::move(label_)), title(std::move(title_)) {}
  std::string label;
  std::string title;  // the page's last reported document title
  // A sleeping site tab: its web process was ended; it comes back here.
  bool asleep = false;
  std::string url;                   // its address when it fell asleep
  platform::ScrollPosition scroll;   // where its page was scrolled to
  platform::HistoryPosition history;  // how far back and forward its history went
  bool restore_scroll = false;       // woken: scroll back once its page has loaded
  std::optional<SleepClock::time_point> ended_unasked;  // its process last ended without being asked to
  // Falling asleep takes window-system calls, made with no lock held: this
  // keeps a second sleep out, and a wake asked meanwhile is noted for the
  // sleep to carry out once the process has ended.
  bool falling_asleep = false;
  bool wake_asked = false;
  // A tab asleep after using too much memory shows our page saying so until
  // a page of its own commits (its Reload): loading ours, then shown.
  enum class MemoryPage { None, Loading, Shown };
  MemoryPage memory_page = MemoryPage::None;
  TabActivity activity;  // what its page is doing for the person
  std::optional<ActivityClock::time_point> finish_noticed;  // its last finish notice
  bool operator==(const TabRecord&) const = default;
};

// What fills the screen: nothing, a page that asked for it (a video player's
// button), or the whole window (F11).
enum class FullScreen { None, Page, Window };

// A closed site tab, kept so that it can be opened again.
struct ClosedTab {
  std::string url;
  std::size_t position = 0;  // its place in the strip
};
inline constexpr std::size_t kClosedTabsKept = 20;

// The search of the window's find bar.
struct FindSession {
  std::string view;  // the tab searched; empty when no search is shown
  std::string text;
  bool case_sensitive = false;
  unsigned index = 0;  // the current match, from 1; 0 when none
  unsigned matches = 0;
  std::uint64_t stored = 0;  // how many times a search was stored: a newer one wins
};

// A compare window's pane: one tool's site tab, in that tool's own profile.
struct ComparePane {
  std::string tab;  // the tab's label
  std::string tool_id;
  std::string tool_name;
  std::string tool_url;
  std::filesystem::path profile_folder;
  std::string prompt_address;  // the tool's documented address form with "{prompt}"; empty: none
  std::string outcome;  // what the last prompt did there
  bool operator==(const ComparePane&) const = default;
};

// What makes a custom-chrome window a compare window: its panes, left to
// right in the order of its tabs, their shares of the width, and what
// could not be shown when it opened.
struct CompareSetup {
  std::vector<ComparePane> panes;
  std::vector<double> shares;
  std::vector<std::string> left_out;
  compare::PaneLayout laid_out;  // where the panes were last put
};

struct WindowEntry {
  std::vector<TabRecord> tabs;  // in the order they were added
  std::string active;           // empty until a tab was made active
  std::optional<std::filesystem::path> data_folder;  // web profile of the site tabs
  std::string account_marker;  // a tool account's colour ("#rrggbb") or emoji on its top bar; empty: none
  std::uint32_t next_tab_number = 1;
  FullScreen full_screen = FullScreen::None;
  std::string full_screen_tab;  // the page's tab while full_screen is Page
  std::vector<ClosedTab> closed_tabs;  // oldest first, at most kClosedTabsKept
  FindSession find;
  // What the window system last said about the person seeing the window.
  bool in_sight = true;
  std::optional<SleepClock::time_point> out_of_sight_since;
  std::optional<SleepClock::time_point> sleep_checked_at;  // the last look at its tabs while unseen
  std::optional<CompareSetup> compare;  // none: tabs shown one at a time
};

// How tabs fall asleep: after how long out of sight, which windows the
// person keeps awake, and who to tell when a window's sight changed.
struct SleepSettings {
  std::chrono::milliseconds delay = kDefaultSleepDelay;
  std::function<bool(const std::string& window_label)> sleeps_when_unseen;  // none: no window does
  std::function<bool(const std::string& window_label)> kept_awake;
  std::function<void()> schedule_changed;
};

// What the person chose about finished tabs, and how to reach them.
struct FinishNotice {
  std::string title;  // "<tool name> has finished"
  std::string body;   // the page's title, plain and short
  std::string window_label;
  std::string tab_label;
};
struct ActivitySettings {
  // Whether a finish in the window's tab showing `page_uri` is told at all; none: never.
  std::function<bool(const std::string& window_label, const std::string& page_uri)> notify_when_done;
  // Marks only: no notice, no urgency. None: off.
  std::function<bool()> do_not_disturb;
  // The tool's name as the person knows it.
  std::function<std::string(const std::string& window_label, const std::string& page_uri)> tool_name;
  std::function<void(const FinishNotice& notice)> send_notice;
  // Takes a tab's notice back from the desktop (its window is gone).
  std::function<void(const std::string& tab_label)> withdraw_notice;
  // A tab may be working: its observer is to be read (chrome/activity_watch).
  std::function<void()> watch;
  // The time the rules go by; none: the steady clock (tests hold it still).
  std::function<ActivityClock::time_point()> clock;
};

using WindowEntries = std::map<std::string, WindowEntry>;

class ChromeState {
 public:
  ChromeState() = default;
  // Waits for the threads still running.
  ~ChromeState();
  ChromeState(const ChromeState&) = delete;
  ChromeState& operator=(const ChromeState&) = delete;

  Guarded<WindowEntries>& entries() { return entries_; }

  // Had by one request while it decides whether a window exists and builds
  // it, so two requests for one label never both build. A marker, not a
  // lock: the builder calls the window system meanwhile. Re-entrant on one
  // thread.
  using ConstructionGuard = Turns::Turn;
  ConstructionGuard serialise_construction(const std::string& label);

  // Zoom levels remembered in the profile folders.
  ZoomLevels& zoom_levels() { return zoom_levels_; }
  // The application's default web profile folder: the browser window's.
  void set_default_profile_folder(std::filesystem::path folder);
  std::optional<std::filesystem::path> default_profile_folder();

  void set_sleep_settings(SleepSettings settings);
  SleepSettings sleep_settings();
  void set_activity_settings(ActivitySettings settings);
  ActivitySettings activity_settings();

  // Who hears that the open windows, or whether one of them sleeps, changed
  // (the pages that list them); none: nobody.
  void set_window_list_listener(std::function<void()> listener);
  std::function<void()> window_list_listener();

  // Runs `task` on a short-lived thread of its own.
  void start_thread(std::function<void()> task);
  // Returns once no thread started by start_thread is running.
  void wait_for_threads();
  // The tracker of those threads (the program closes it and waits at exit).
  ThreadTracker& threads() { return threads_; }

  // Runs `task` on window w's own queue, after every task queued there
  // before it, on a tracked thread. False, and dropped, when the run is ending.
  bool run_in_order(const std::string& window_label, std::function<void()> task);

  // Runs `task` soon on a tracked thread (tabs that drops and links ask for
  // from the main loop are opened there). False, and dropped, when the run is
  // ending.
  bool run_later(std::function<void()> task);

  NewWindowBudget& new_window_budget() { return new_window_budget_; }

  // Where a compare pane's pop-ups open: the label of its tool's window,
  // opened for them when needed; empty when none can take them. The windows
  // that know tools set it; unset, a pane opens no pop-ups.
  using PanePopupWindow = std::function<std::string(const ComparePane& pane)>;
  void set_pane_popup_window(PanePopupWindow find);
  PanePopupWindow pane_popup_window();

 private:
  Guarded<WindowEntries> entries_{"chrome state"};
  Turns constructions_;
  ThreadTracker threads_;
  SerialQueues window_queues_{threads_};
  ZoomLevels zoom_levels_;
  std::mutex folder_mutex_;
  std::optional<std::filesystem::path> default_profile_folder_;
  std::mutex sleep_mutex_;
  SleepSettings sleep_;
  ActivitySettings activity_;
  std::function<void()> window_list_listener_;
  NewWindowBudget new_window_budget_;
  PanePopupWindow pane_popup_window_;
};

// The one chrome state of the program. Never destroyed: threads that wait on
// the event loop may still hold it while the program ends.
ChromeState& process_chrome_state();

// What the operations work on: the window system and the chrome state.
struct Chrome {
  platform::WindowSystem& windows;
  ChromeState& state;
};

// The state as JSON (for the test hooks): {label: {tabs, active, dataFolder,
// nextTabNumber, fullScreen, closedTabs, find, inSight}}, or {"error": "chrome
// state poisoned"}; a sleeping tab also lists its url, scroll and history.
nlohmann::json describe(ChromeState& state);

// What fills the screen in window w ("none" also when w is unknown).
FullScreen full_screen_of(ChromeState& state, const std::string& window_label);
const char* full_screen_name(FullScreen full_screen);

}  // namespace talvio::chrome
