// Following what each site tab is doing (chrome/tab_activity): its view's
// signals reach the tab's record, a thread reads the observers of the tabs
// that may be working, and a change is told to the pages that show it (the
// top bar hears "chrome-tabs", the window lists "windows-changed"). A tab that
// finishes out of the person's sight asks for their attention.
#pragma once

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

// A desktop notice that a tab finished; its action brings the tab forward.
struct FinishNotice {
  std::string title;  // "<tool name> has finished"
  std::string body;   // the page's title, plain and short
  std::string window_label;
  std::string tab_label;
};

// What the person chose, and how to reach them.
struct ActivitySettings {
  // Whether finishes in the window's tabs are told at all; none: never.
  std::function<bool(const std::string& window_label)> notify_when_done;
  // Marks only: no notice, no urgency. None: off.
  std::function<bool()> do_not_disturb;
  // The tool's name as the person knows it.
  std::function<std::string(const std::string& window_label)> tool_name;
  std::function<void(const FinishNotice& notice)> send_notice;
};

// The window's tabs' strongest activity (idle for a window that is not known).
Activity window_activity(ChromeState& state, const std::string& window_label);

// The body of a finish notice: the title without control or bidi
// characters, cut to kFinishNoticeBodyCharacters.
std::string finish_notice_body(const std::string& page_title);

}  // namespace talvio::chrome
