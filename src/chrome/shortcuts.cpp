// Keyboard shortcuts of custom-chrome windows, wherever the focus is: the top
// bar, a home tab or a website. A key a website handles itself stays the
// website's, except the few that browsers keep for themselves (the tab keys).
#include <algorithm>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/history_back.h"
#include "chrome/tab_commands.h"
#include "chrome/window_tools.h"

namespace talvio::chrome {
namespace {

using platform::KeyInput;

enum class Mods { None, Ctrl, CtrlShift, Shift, Alt, CtrlAnyShift };

struct Binding {
  const char* key;
  Mods mods;
  ShortcutAction action;
  bool before_page = false;  // browsers keep it even from a page that wants it
};

constexpr Binding kBindings[] = {
    {"l", Mods::Ctrl, ShortcutAction::FocusAddress}, {"F6", Mods::None, ShortcutAction::FocusAddress},
    {"d", Mods::Alt, ShortcutAction::FocusAddress},
    {"r", Mods::Ctrl, ShortcutAction::Reload}, {"F5", Mods::None, ShortcutAction::Reload},
    {"r", Mods::CtrlShift, ShortcutAction::ReloadBypassCache}, {"F5", Mods::Shift, ShortcutAction::ReloadBypassCache},
    {"F5", Mods::Ctrl, ShortcutAction::ReloadBypassCache},
    // The engine scrolls on Alt+arrow keys and so never declines them.
    {"Left", Mods::Alt, ShortcutAction::Back, true}, {"Right", Mods::Alt, ShortcutAction::Forward, true},
    {"Back", Mods::None, ShortcutAction::Back, true}, {"Forward", Mods::None, ShortcutAction::Forward, true},
    {"Tab", Mods::Ctrl, ShortcutAction::NextTab, true}, {"Page_Down", Mods::Ctrl, ShortcutAction::NextTab, true},
    {"Tab", Mods::CtrlShift, ShortcutAction::PreviousTab, true},
    {"Page_Up", Mods::Ctrl, ShortcutAction::PreviousTab, true},
    {"9", Mods::Ctrl, ShortcutAction::LastTab},
    {"t", Mods::CtrlShift, ShortcutAction::ReopenClosedTab, true},
    {"t", Mods::Ctrl, ShortcutAction::NewTab, true}, {"w", Mods::Ctrl, ShortcutAction::CloseTab, true},
    {"f", Mods::Ctrl, ShortcutAction::Find}, {"F3", Mods::None, ShortcutAction::FindNext},
    {"g", Mods::Ctrl, ShortcutAction::FindNext}, {"F3", Mods::Shift, ShortcutAction::FindPrevious},
    {"g", Mods::CtrlShift, ShortcutAction::FindPrevious},
    {"plus", Mods::CtrlAnyShift, ShortcutAction::ZoomIn}, {"equal", Mods::CtrlAnyShift, ShortcutAction::ZoomIn},
    {"KP_Add", Mods::CtrlAnyShift, ShortcutAction::ZoomIn}, {"ZoomIn", Mods::None, ShortcutAction::ZoomIn, true},
    {"minus", Mods::CtrlAnyShift, ShortcutAction::ZoomOut}, {"underscore", Mods::CtrlShift, ShortcutAction::ZoomOut},
    {"KP_Subtract", Mods::CtrlAnyShift, ShortcutAction::ZoomOut},
    {"ZoomOut", Mods::None, ShortcutAction::ZoomOut, true},
    {"0", Mods::Ctrl, ShortcutAction::ZoomReset}, {"KP_0", Mods::Ctrl, ShortcutAction::ZoomReset},
    {"KP_Insert", Mods::Ctrl, ShortcutAction::ZoomReset},
    {"p", Mods::Ctrl, ShortcutAction::Print}, {"F11", Mods::None, ShortcutAction::FullScreen},
    {"KP_Page_Down", Mods::Ctrl, ShortcutAction::NextTab, true},
    {"KP_Page_Up", Mods::Ctrl, ShortcutAction::PreviousTab, true},
};  // Ctrl+1 … Ctrl+8: select_tab_key

bool mods_match(Mods mods, const KeyInput& key) {
  switch (mods) {
    case Mods::None: return !key.ctrl && !key.shift && !key.alt;
    case Mods::Ctrl: return key.ctrl && !key.shift && !key.alt;
    case Mods::CtrlShift: return key.ctrl && key.shift && !key.alt;
    case Mods::Shift: return !key.ctrl && key.shift && !key.alt;
    case Mods::Alt: return !key.ctrl && !key.shift && key.alt;
    case Mods::CtrlAnyShift: return key.ctrl && !key.alt;  // "+" needs Shift on many keyboards
  }
  return false;
}

std::optional<Shortcut> select_tab_key(const KeyInput& key) {
  if (key.key.size() != 1 || key.key[0] < '1' || key.key[0] > '8' || !mods_match(Mods::Ctrl, key)) {
    return std::nullopt;
  }
  return Shortcut{ShortcutAction::SelectTab, key.key[0] - '0'};
}

struct TabsNow {
  std::vector<std::string> labels;
  std::string active;
};

TabsNow tabs_now(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return {};
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return {};
  TabsNow now;
  now.active = it->second.active;
  for (const auto& tab : it->second.tabs) now.labels.push_back(tab.label);
  return now;
}

// The tab a tab-switching shortcut picks, "" for none.
std::string tab_to_select(const TabsNow& now, const Shortcut& shortcut) {
  if (now.labels.empty()) return "";
  const auto count = static_cast<int>(now.labels.size());
  auto found = std::find(now.labels.begin(), now.labels.end(), now.active);
  const int at = found == now.labels.end() ? 0 : static_cast<int>(found - now.labels.begin());
  switch (shortcut.action) {
    case ShortcutAction::NextTab: return now.labels[(at + 1) % count];
    case ShortcutAction::PreviousTab: return now.labels[(at + count - 1) % count];
    case ShortcutAction::LastTab: return now.labels.back();
    case ShortcutAction::SelectTab: return shortcut.tab <= count ? now.labels[shortcut.tab - 1] : "";
    default: return "";
  }
}

void switch_tab(Chrome& chrome, const std::string& window_label, const Shortcut& shortcut) {
  const TabsNow now = tabs_now(chrome.state, window_label);
  const std::string target = tab_to_select(now, shortcut);
  // A compare pane in front may have lost the keyboard to the bar or another pane.
  if (target.empty() || (target == now.active && !is_compare_window(chrome.state, window_label))) return;
  (void)chrome_activate_tab(chrome, window_label, target);
}

// Acts on the active tab's view, whatever kind of page it shows.
void on_active_view(Chrome& chrome, const std::string& window_label,
                    const std::function<void(const std::string&)>& act) {
  const std::string active = tabs_now(chrome.state, window_label).active;
  if (!active.empty() && chrome.windows.web_view_exists(active)) act(active);
}

void to_bar(Chrome& chrome, const std::string& window_label, const char* action, bool focus) {
  if (focus) (void)chrome.windows.focus_web_view(window_label + "-bar");
  notify_bar(chrome, window_label, "chrome-key", {{"action", action}});
}

}  // namespace

std::optional<Shortcut> shortcut_for(const KeyInput& key, FullScreen full_screen) {
  const bool before_page = key.phase == KeyInput::Phase::BeforePage;
  if (full_screen != FullScreen::None && mods_match(Mods::None, key)) {
    // F11 always leaves full screen; Escape leaves F11's when the page had
    // no use for it (a page's own full screen the engine ends on Escape).
    if (key.key == "F11") return before_page ? std::optional<Shortcut>{{ShortcutAction::FullScreen}} : std::nullopt;
    if (key.key == "Escape" && full_screen == FullScreen::Window && !before_page) {
      return Shortcut{ShortcutAction::FullScreen};
    }
  }
  if (auto select = select_tab_key(key)) return before_page ? std::nullopt : select;
  for (const auto& binding : kBindings) {
    if (key.key == binding.key && mods_match(binding.mods, key)) {
      if (binding.before_page != before_page) return std::nullopt;
      return Shortcut{binding.action};
    }
  }
  return std::nullopt;
}

namespace {

bool window_open(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  return entries && (*entries)->count(window_label) > 0;
}

void act(Chrome& chrome, const std::string& window_label, const Shortcut& shortcut) {
  auto& windows = chrome.windows;
  switch (shortcut.action) {
    case ShortcutAction::FocusAddress: return to_bar(chrome, window_label, "focus-address", true);
    case ShortcutAction::Find: return to_bar(chrome, window_label, "find", true);
    case ShortcutAction::FindNext: return to_bar(chrome, window_label, "find-next", false);
    case ShortcutAction::FindPrevious: return to_bar(chrome, window_label, "find-previous", false);
    case ShortcutAction::Reload:
      return on_active_view(chrome, window_label, [&](const std::string& view) { (void)windows.reload(view); });
    case ShortcutAction::ReloadBypassCache:
      return on_active_view(chrome, window_label,
                            [&](const std::string& view) { (void)windows.reload_bypass_cache(view); });
    case ShortcutAction::Back:
      return on_active_view(chrome, window_label,
                            [&](const std::string& view) { (void)go_back_as_meant(windows, view); });
    case ShortcutAction::Forward:
      return on_active_view(chrome, window_label, [&](const std::string& view) { (void)windows.go_forward(view); });
    case ShortcutAction::Print:
      return on_active_view(chrome, window_label, [&](const std::string& view) { (void)windows.print(view); });
    case ShortcutAction::NextTab:
    case ShortcutAction::PreviousTab:
    case ShortcutAction::SelectTab:
    case ShortcutAction::LastTab:
      return switch_tab(chrome, window_label, shortcut);
    case ShortcutAction::ReopenClosedTab:
      (void)chrome_reopen_closed_tab(chrome, window_label);
      return;
    case ShortcutAction::NewTab:
      (void)chrome_add_tab(chrome, window_label, "home", std::nullopt);
      return;
    case ShortcutAction::CloseTab: {
      const std::string active = tabs_now(chrome.state, window_label).active;
      if (!active.empty()) (void)chrome_tab_close(chrome, window_label, active);
      return;
    }
    case ShortcutAction::ZoomIn: (void)chrome_zoom(chrome, window_label, "in"); return;
    case ShortcutAction::ZoomOut: (void)chrome_zoom(chrome, window_label, "out"); return;
    case ShortcutAction::ZoomReset: (void)chrome_zoom(chrome, window_label, "reset"); return;
    case ShortcutAction::FullScreen: return toggle_full_screen(chrome, window_label);
  }
}

}  // namespace

Status run_shortcut(Chrome& chrome, const std::string& window_label, const Shortcut& shortcut) {
  if (!window_open(chrome.state, window_label)) return fail(kNotChromeWindow);
  act(chrome, window_label, shortcut);
  return {};
}

platform::KeyHandler shortcut_handler(Chrome chrome, std::string window_label) {
  return [chrome, window_label](const KeyInput& key) {
    auto shortcut = shortcut_for(key, full_screen_of(chrome.state, window_label));
    if (!shortcut || !window_open(chrome.state, window_label)) return false;
    // Off the event, as a shortcut may close the very view the key came
    // from; in the order pressed, so each press starts from what the one
    // before it left (two quick Ctrl+Tab move two tabs).
    return chrome.state.run_in_order(window_label, [chrome, window_label, found = *shortcut]() mutable {
      (void)run_shortcut(chrome, window_label, found);
    });
  };
}

}  // namespace talvio::chrome
