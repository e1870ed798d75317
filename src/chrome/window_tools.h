// What a person does in a custom-chrome window besides managing tabs: page
// zoom, find in page, full screen, reopening closed tabs, and the keyboard
// shortcuts that reach all of them.
#pragma once

#include <optional>
#include <string>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

// ---- Zoom (page_zoom.cpp) ----
// Under which key a page's level is remembered: one level for a whole tool
// window, else one per site (host).
std::string zoom_key(const std::string& window_label, const std::string& url);
// A site tab committed to `uri`: give it the level remembered for it.
void apply_remembered_zoom(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                           const std::string& uri);
// action "in", "out", "reset" or "get" on the active tab. Gives its level
// afterwards, none when the active tab is not a website (nothing is zoomed).
Result<std::optional<double>> chrome_zoom(Chrome& chrome, const std::string& window_label, const std::string& action);

// ---- Find in page (find_in_page.cpp) ----
struct FindResult {
  unsigned index = 0;  // the current match, from 1; 0 when none
  unsigned matches = 0;
  bool operator==(const FindResult&) const = default;
};
// action "find" (a new text), "next", "previous" or "close", in the active tab.
Result<FindResult> chrome_find(Chrome& chrome, const std::string& window_label, const std::string& action,
                               const std::string& text, bool case_sensitive);

// ---- Full screen (full_screen.cpp) ----
// A tab's page entered or left full screen.
void page_full_screen_changed(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                              bool entered);
// The tab whose page filled the screen was closed: its page can no longer
// report the end, so the window leaves full screen here.
void full_screen_tab_closed(Chrome& chrome, const std::string& window_label, const std::string& tab_label);
// Another tab came to the front of window w: a page in full screen in a tab
// now behind leaves it, and the window comes back with its bar.
void full_screen_tab_behind(Chrome& chrome, const std::string& window_label, const std::string& active_tab);
// The window manager made the window full screen or ended it.
void window_full_screen_changed(Chrome& chrome, const std::string& window_label, bool fullscreen);
// F11: leaves whatever fills the screen, else fills it with the window.
void toggle_full_screen(Chrome& chrome, const std::string& window_label);

// ---- Closed tabs (tab_commands.cpp) ----
// Opens the last closed site tab of the window again at its old place;
// "no closed tab" when there is none.
Status chrome_reopen_closed_tab(Chrome& chrome, const std::string& window_label);

// ---- Keyboard shortcuts (shortcuts.cpp) ----
enum class ShortcutAction {
  FocusAddress, Reload, ReloadBypassCache, Back, Forward, NextTab, PreviousTab, SelectTab, LastTab,
  ReopenClosedTab, NewTab, CloseTab, Find, FindNext, FindPrevious, ZoomIn, ZoomOut, ZoomReset, Print,
  FullScreen,
};
struct Shortcut {
  ShortcutAction action;
  int tab = 0;  // SelectTab: 1 … 8
  bool operator==(const Shortcut&) const = default;
};
// The shortcut a key means in this phase, if any. Keys no page may keep
// (tab keys, and F11 while something fills the screen) act before the page;
// all others only when the focused page did not handle them.
std::optional<Shortcut> shortcut_for(const platform::KeyInput& key, FullScreen full_screen);
// Carries out a shortcut in window w (on the calling thread); "not a Talvio
// top-bar window" when w is gone (closed while the press waited its turn).
Status run_shortcut(Chrome& chrome, const std::string& window_label, const Shortcut& shortcut);
// The key handler of window w: takes the key when it is a shortcut and
// queues it on the window's own queue, carried out after the presses before
// it; a key of a window that is gone, or of a run that is ending, is left.
platform::KeyHandler shortcut_handler(Chrome chrome, std::string window_label);

}  // namespace talvio::chrome
