// Full screen of custom-chrome windows: a page's own request (a video
// player's button) shows that tab alone, and F11 the whole window; the top
// bar is hidden while either lasts and comes back, 44 pixels high, after.
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "chrome/chrome.h"
#include "chrome/full_screen_notice.h"
#include "chrome/window_tools.h"

namespace talvio::chrome {
namespace {

struct Change {
  FullScreen before = FullScreen::None;
  std::string tab;  // the page's tab before
};

// Records what fills the screen now; gives what filled it before.
std::optional<Change> record(ChromeState& state, const std::string& window_label, FullScreen now,
                             const std::string& tab = "") {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return std::nullopt;
  Change change{it->second.full_screen, it->second.full_screen_tab};
  it->second.full_screen = now;
  it->second.full_screen_tab = tab;
  return change;
}

void relayout(Chrome& chrome, const std::string& window_label) {
  chrome_layout(chrome, window_label);
  notify_bar(chrome, window_label, "chrome-full-screen",
             {{"fullScreen", full_screen_name(full_screen_of(chrome.state, window_label))}});
}

// How long the engine has to take the window out of full screen after its
// page was asked to leave, and how often that is looked at.
constexpr auto kEngineLeaveTime = std::chrono::milliseconds(3000);
constexpr auto kLeaveCheck = std::chrono::milliseconds(100);

// Whether window w fills the screen while nothing of ours asks it to.
bool left_full_screen_alone(Chrome& chrome, const std::string& window_label) {
  if (full_screen_of(chrome.state, window_label) != FullScreen::None) return false;
  auto info = chrome.windows.window_info(window_label);
  return info && info->fullscreen;
}

// The engine takes the window out of full screen once its page has left;
// should it not within a while, the window leaves here, so the person is
// never left without the bar. A program that is ending waits for no one.
void unfullscreen_unless_engine_does(Chrome chrome, std::string window_label) {
  chrome.state.start_thread([chrome, window_label]() mutable {
    const auto deadline = std::chrono::steady_clock::now() + kEngineLeaveTime;
    while (std::chrono::steady_clock::now() < deadline) {
      if (chrome.state.threads().closed() || !left_full_screen_alone(chrome, window_label)) return;
      std::this_thread::sleep_for(kLeaveCheck);
    }
    if (left_full_screen_alone(chrome, window_label)) (void)chrome.windows.set_fullscreen(window_label, false);
  });
}

// Forgets the page's full screen of window w when `applies` to the page's
// tab; gives that tab.
std::optional<std::string> take_page_full_screen_if(ChromeState& state, const std::string& window_label,
                                                    const std::function<bool(const std::string&)>& applies) {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return std::nullopt;
  WindowEntry& entry = it->second;
  if (entry.full_screen != FullScreen::Page || !applies(entry.full_screen_tab)) return std::nullopt;
  entry.full_screen = FullScreen::None;
  return std::exchange(entry.full_screen_tab, {});
}

}  // namespace

void full_screen_tab_behind(Chrome& chrome, const std::string& window_label, const std::string& active_tab) {
  auto tab = take_page_full_screen_if(chrome.state, window_label,
                                      [&](const std::string& page_tab) { return page_tab != active_tab; });
  if (!tab) return;
  // The bar comes back at once; the page's report of its end changes nothing.
  if (chrome.windows.web_view_exists(*tab)) (void)chrome.windows.leave_page_full_screen(*tab);
  hide_full_screen_notice(chrome, window_label);
  relayout(chrome, window_label);
  unfullscreen_unless_engine_does(chrome, window_label);
}

void page_full_screen_changed(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                              bool entered) {
  if (entered) {
    if (!record(chrome.state, window_label, FullScreen::Page, tab_label)) return;
    // Every entry says whose page it is, a page that enters again at once too.
    show_full_screen_notice(chrome, window_label, tab_label);
    // The engine fills the screen with the window; the tab takes all of it.
    relayout(chrome, window_label);
    return;
  }
  if (full_screen_of(chrome.state, window_label) != FullScreen::Page) return;
  record(chrome.state, window_label, FullScreen::None);
  hide_full_screen_notice(chrome, window_label);
  relayout(chrome, window_label);
}

void full_screen_tab_closed(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  if (!take_page_full_screen_if(chrome.state, window_label,
                                [&](const std::string& page_tab) { return page_tab == tab_label; })) {
    return;
  }
  (void)chrome.windows.set_fullscreen(window_label, false);
  hide_full_screen_notice(chrome, window_label);
  relayout(chrome, window_label);
}

void window_full_screen_changed(Chrome& chrome, const std::string& window_label, bool fullscreen) {
  // Only the end matters: the window left full screen some other way (the
  // window manager's own key) while the bar was hidden for F11.
  if (fullscreen || full_screen_of(chrome.state, window_label) != FullScreen::Window) return;
  record(chrome.state, window_label, FullScreen::None);
  relayout(chrome, window_label);
}

void toggle_full_screen(Chrome& chrome, const std::string& window_label) {
  auto& windows = chrome.windows;
  auto change = record(chrome.state, window_label, FullScreen::Window);
  if (!change) return;
  switch (change->before) {
    case FullScreen::Page:
      // The engine ends it and reports the end like Escape does.
      record(chrome.state, window_label, FullScreen::Page, change->tab);
      (void)windows.leave_page_full_screen(change->tab);
      return;
    case FullScreen::Window:
      record(chrome.state, window_label, FullScreen::None);
      (void)windows.set_fullscreen(window_label, false);
      break;
    case FullScreen::None:
      (void)windows.set_fullscreen(window_label, true);
      break;
  }
  relayout(chrome, window_label);
}

}  // namespace talvio::chrome
