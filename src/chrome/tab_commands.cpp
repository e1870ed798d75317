#include "chrome/tab_commands.h"

#include <algorithm>

#include "chrome/chrome.h"
#include "chrome/history_back.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "common/text.h"
#include "url/url.h"
#include "url/validate.h"

namespace talvio::chrome {
namespace {

struct TabsSnapshot {
  std::vector<TabRecord> tabs;
  std::string active;
};

Result<TabsSnapshot> snapshot(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  return TabsSnapshot{it->second.tabs, it->second.active};
}

// A site tab's address as the view reports it, parsed and serialised; empty
// when the view is gone or its address is not a URL. A huge address (a page
// can make its own as long as it likes) is cut, not sent in full.
std::string serialised(const std::string& address) {
  auto parsed = url::parse(address);
  if (!parsed) return "";
  return text::cut_to_bytes(url::serialise(parsed.url()), kMaxShownAddressBytes);
}

// What the person is told a site tab shows: the page it committed to, not a
// load still on its way (a redirect to a server that never answers would
// otherwise name a site the page is not on), without user information.
std::string shown_address(const std::string& address) {
  auto parsed = url::parse(address);
  if (!parsed) return "";
  return text::cut_to_bytes(url::serialise_for_display(parsed.url()), kMaxShownAddressBytes);
}

std::string site_address(platform::WindowSystem& windows, const std::string& tab_label) {
  auto uri = windows.current_uri(tab_label);
  return uri ? serialised(*uri) : "";
}

std::string committed_address(platform::WindowSystem& windows, const std::string& tab_label) {
  auto uri = windows.committed_uri(tab_label);
  return uri ? shown_address(*uri) : "";
}

struct ClosePlan {
  std::optional<std::string> next;  // the tab to activate, none when no tab is left
  bool was_active = false;
  std::size_t position = 0;
};

// Keeps a closed site tab's address for Ctrl+Shift+T, the newest last.
void remember_closed(ChromeState& state, const std::string& window_label, ClosedTab closed) {
  if (closed.url.empty()) return;
  auto entries = state.entries().lock();
  if (!entries) return;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return;
  auto& kept = it->second.closed_tabs;
  kept.push_back(std::move(closed));
  if (kept.size() > kClosedTabsKept) kept.erase(kept.begin());
}

std::optional<ClosedTab> take_closed(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end() || it->second.closed_tabs.empty()) return std::nullopt;
  ClosedTab closed = std::move(it->second.closed_tabs.back());
  it->second.closed_tabs.pop_back();
  return closed;
}

// Moves a tab to `position` in the strip (the end when that is past it).
void move_tab(ChromeState& state, const std::string& window_label, const std::string& tab_label,
              std::size_t position) {
  auto entries = state.entries().lock();
  if (!entries) return;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return;
  auto& tabs = it->second.tabs;
  auto found = std::find_if(tabs.begin(), tabs.end(), [&](const TabRecord& tab) { return tab.label == tab_label; });
  if (found == tabs.end()) return;
  TabRecord record = std::move(*found);
  tabs.erase(found);
  tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(std::min(position, tabs.size())), std::move(record));
}

Result<ClosePlan> remove_tab(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  auto& tabs = it->second.tabs;
  auto found = std::find_if(tabs.begin(), tabs.end(), [&](const TabRecord& tab) { return tab.label == tab_label; });
  if (found == tabs.end()) return fail(kNoSuchTab);
  const auto index = static_cast<std::size_t>(found - tabs.begin());
  tabs.erase(found);
  ClosePlan plan;
  if (!tabs.empty()) plan.next = tabs[index == 0 ? 0 : index - 1].label;
  plan.was_active = it->second.active == tab_label;
  plan.position = index;
  return plan;
}

}  // namespace

Result<OrderedJson> chrome_tabs(Chrome& chrome, const std::string& window_label) {
  auto copied = snapshot(chrome.state, window_label);
  if (!copied) return fail(copied.error());
  OrderedJson out = OrderedJson::array();
  for (const auto& tab : copied->tabs) {
    const bool home = is_home_tab(window_label, tab.label);
    std::string url;
    if (!home) url = tab.asleep ? shown_address(tab.url) : committed_address(chrome.windows, tab.label);
    out.push_back({{"label", tab.label},
                   {"kind", home ? "home" : "site"},
                   {"title", tab.title},
                   {"url", url},
                   {"active", tab.label == copied->active},
                   {"asleep", tab.asleep},
                   {"activity", activity_name(tab.activity.activity())}});
  }
  return out;
}

Result<std::string> chrome_tab_new(Chrome& chrome, const std::string& window_label, const std::string& kind,
                                   const std::optional<std::string>& url) {
  return chrome_add_tab(chrome, window_label, kind, url);
}

Status chrome_tab_activate(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  return chrome_activate_tab(chrome, window_label, tab_label);
}

Status chrome_tab_close(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  auto plan = remove_tab(chrome.state, window_label, tab_label);
  if (!plan) return fail(plan.error());
  auto& windows = chrome.windows;
  if (!is_home_tab(window_label, tab_label)) {
    remember_closed(chrome.state, window_label, {site_address(windows, tab_label), plan->position});
  }
  if (windows.web_view_exists(tab_label)) (void)windows.destroy_web_view(tab_label);
  if (!plan->next) {
    // The window's destruction removes its entry.
    (void)windows.close_window(window_label);
    return {};
  }
  full_screen_tab_closed(chrome, window_label, tab_label);
  window_list_changed(chrome);  // the tabs left may all sleep
  if (plan->was_active) return chrome_activate_tab(chrome, window_label, *plan->next);
  tabs_changed(chrome, window_label);
  return {};
}

Status chrome_reopen_closed_tab(Chrome& chrome, const std::string& window_label) {
  // An address that no longer opens (the page had none) gives way to the one before.
  while (auto closed = take_closed(chrome.state, window_label)) {
    auto label = chrome_add_tab(chrome, window_label, "site", closed->url);
    if (!label && label.error() == kTooManyTabs) {
      remember_closed(chrome.state, window_label, std::move(*closed));
      return fail(label.error());
    }
    if (!label) continue;
    move_tab(chrome.state, window_label, *label, closed->position);
    tabs_changed(chrome, window_label);
    return {};
  }
  return fail("no closed tab");
}

Status chrome_site_nav(Chrome& chrome, const std::string& window_label, const std::string& action,
                       const std::optional<std::string>& url) {
  std::string active;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return fail(kNotChromeWindow);
    active = it->second.active;
  }
  if (is_home_tab(window_label, active)) return fail("the active tab is not a website");
  auto& windows = chrome.windows;
  if (!windows.web_view_exists(active)) return fail("active tab view is missing");
  // A tab in front that sleeps (its page ended unasked) has no page to run
  // history scripts in: any button brings back the page it slept on, and an
  // address loads that address.
  const bool asleep = tab_asleep(chrome.state, window_label, active);
  if (action == "go") {
    auto checked = url::validate_web_url_text(url.value_or(""));
    if (!checked) return fail(checked.error());
    if (asleep) wake_tab(chrome, window_label, active, WakeBy::Navigation);
    return windows.navigate(active, platform::PageAddress::web(std::move(checked).value()));
  }
  if (asleep && (action == "back" || action == "forward" || action == "reload")) {
    wake_tab(chrome, window_label, active);
    return {};
  }
  // The engine's own history, not the page's scripts: a page that replaces
  // history.back must not be able to keep the person on it.
  if (action == "back") return go_back_as_meant(windows, active);
  if (action == "forward") return windows.go_forward(active);
  if (action == "reload") return windows.reload(active);
  return fail("unknown action");
}

Status ensure_main_window(Chrome& chrome, const platform::WindowOptions& main_window,
                          const platform::WebViewOptions& main_view) {
  auto& windows = chrome.windows;
  const std::string& main = main_window.label;
  auto construction = chrome.state.serialise_construction(main);
  if (windows.window_exists(main)) return {};
  if (auto status = windows.create_window(main_window); !status) return status;
  if (auto status = windows.add_web_view(main, main_view); !status) {
    (void)windows.destroy_window(main);  // no main window without its dashboard
    return status;
  }
  return {};
}

Status chrome_home(Chrome& chrome, const std::string& caller_window_label,
                   const platform::WindowOptions& main_window, const platform::WebViewOptions& main_view) {
  auto& windows = chrome.windows;
  const std::string& main = main_window.label;
  if (auto status = ensure_main_window(chrome, main_window, main_view); !status) return status;
  if (auto status = windows.minimize_window(caller_window_label); !status) return status;
  if (auto status = windows.restore_window(main); !status) return status;
  return windows.focus_window(main);
}

}  // namespace talvio::chrome
