// Adding a tab to a custom-chrome window and making one tab active.
#include <algorithm>

#include "chrome/activity_watch.h"
#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/popups.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "common/text.h"
#include "url/validate.h"

namespace talvio::chrome {
namespace {

struct TakenNumber {
  std::uint32_t number = 0;
  std::optional<std::filesystem::path> data_folder;
};

// Tests the tab limit and takes the window's next tab number.
// A compare window takes only panes, each in the profile it names.
Result<TakenNumber> take_tab_number(ChromeState& state, const std::string& window_label,
                                    const std::optional<std::filesystem::path>& pane_folder) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  WindowEntry& entry = it->second;
  if (entry.compare.has_value() != pane_folder.has_value()) return fail(kComparePanesOnly);
  if (entry.tabs.size() > kMaxTabs - 1) return fail(kTooManyTabs);
  TakenNumber taken{entry.next_tab_number, pane_folder ? pane_folder : entry.data_folder};
  entry.next_tab_number = taken.number + 1;
  return taken;
}

struct TitleTaken {
  bool changed = false;   // the tab did not have it yet
  bool in_front = false;  // and is its window's active tab
};

// Keeps the page's title.
TitleTaken take_title(ChromeState& state, const std::string& window_label, const std::string& tab_label,
                      const std::string& title) {
  auto entries = state.entries().lock();
  if (!entries) return {};
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return {};
  TitleTaken taken;
  for (auto& tab : it->second.tabs) {
    // A page whose process was ended reports no title; its tab keeps the last.
    if (tab.label != tab_label || (tab.asleep && title.empty())) continue;
    std::string kept = text::cut_to_characters(title, kMaxTitleCharacters);
    taken.changed = taken.changed || kept != tab.title;
    tab.title = std::move(kept);
  }
  taken.in_front = taken.changed && it->second.active == tab_label;
  return taken;
}

std::function<void(const std::string&)> title_handler(Chrome chrome, std::string window_label, std::string tab_label) {
  return [chrome, window_label, tab_label](const std::string& title) mutable {
    const TitleTaken taken = take_title(chrome.state, window_label, tab_label, title);
    if (taken.changed) tabs_changed(chrome, window_label);
    if (taken.in_front) window_list_changed(chrome);  // the lists show the front tab's title
  };
}

// A link the person opened in a new tab: a site tab behind this one.
std::function<void(const std::string&)> background_tab_handler(Chrome chrome, std::string window_label) {
  return [chrome, window_label](const std::string& url) {
    (void)chrome.state.run_later([chrome, window_label, url]() mutable {
      (void)chrome_add_background_tab(chrome, window_label, url);
    });
  };
}

// Handlers of the tab's own page, called on the main thread.
void watch_site_page(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                     platform::WebViewOptions& view) {
  view.on_load_committed = [chrome, window_label, tab_label](const std::string& uri) mutable {
    apply_remembered_zoom(chrome, window_label, tab_label, uri);
    tab_page_committed(chrome, window_label, tab_label);
    tab_activity_ended(chrome, window_label, tab_label);
    tabs_changed(chrome, window_label);
  };
  view.on_page_moved = [chrome, window_label](const std::string&) mutable { tabs_changed(chrome, window_label); };
  view.on_full_screen = [chrome, window_label, tab_label](bool entered) mutable {
    page_full_screen_changed(chrome, window_label, tab_label, entered);
  };
  view.on_load_finished = [chrome, window_label, tab_label](const std::string& uri) mutable {
    tab_page_loaded(chrome, window_label, tab_label, uri);
  };
  view.on_web_process_ended = [chrome, window_label, tab_label](platform::WebProcessEnd why) mutable {
    tab_activity_ended(chrome, window_label, tab_label);
    tab_process_ended(chrome, window_label, tab_label, why, SleepClock::now());
  };
  view.on_open_link_in_new_tab = background_tab_handler(chrome, window_label);
  watch_site_activity(chrome, window_label, tab_label, view);
}

Status append_record(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  it->second.tabs.emplace_back(tab_label);
  return {};
}

void remove_record(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  auto entries = state.entries().lock();
  if (!entries) return;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return;
  std::erase_if(it->second.tabs, [&](const TabRecord& tab) { return tab.label == tab_label; });
}

// The web view of a new tab, by kind; fails for a site tab without a good address.
Result<platform::WebViewOptions> tab_view_options(const std::string& kind, const std::optional<std::string>& address,
                                                  const TakenNumber& taken, bool opened_by_page) {
  platform::WebViewOptions view;
  if (kind == "home") {
    view.page = platform::PageAddress::local(kHomePage);
  } else if (kind == "site") {
    if (!address) return fail("no address");
    if (opened_by_page && is_blank_page(*address)) {
      view.page = platform::PageAddress::web("about:blank");  // its opener writes or sends it on
    } else {
      auto checked = url::validate_web_url_text(*address);
      if (!checked) return fail(checked.error());
      view.page = platform::PageAddress::web(std::move(checked).value());
    }
    view.identity = platform::Identity::Site;
    if (taken.data_folder) view.profile_folder = taken.data_folder->string();
  } else {
    return fail("unknown tab kind");
  }
  return view;
}

// Takes the tab's number, records the tab and gives the options of its view.
Result<platform::WebViewOptions> reserve_tab(Chrome& chrome, const std::string& window_label, const std::string& kind,
                                             const std::optional<std::string>& address, bool opened_by_page,
                                             const std::optional<std::filesystem::path>& pane_folder = {}) {
  auto& windows = chrome.windows;
  if (!windows.window_exists(window_label)) return fail("window is not open");
  auto taken = take_tab_number(chrome.state, window_label, pane_folder);
  if (!taken) return fail(taken.error());
  // The number is used up from here on, whatever fails below.
  const std::string label = window_label + "-tab-" + kind + "-" + std::to_string(taken->number);
  auto size = windows.inner_size(window_label);
  if (!size) return fail(kNoWindowSize);
  auto view = tab_view_options(kind, address, *taken, opened_by_page);
  if (!view) return fail(view.error());
  view->label = label;
  view->bounds = tab_bounds(*size, bar_height(windows));
  view->on_title_changed = title_handler(chrome, window_label, label);
  if (kind == "site") {
    watch_site_page(chrome, window_label, label, *view);
    view->on_popup = popup_handler(chrome, window_label, label);
  }
  if (auto status = append_record(chrome.state, window_label, label); !status) return fail(status.error());
  return view;
}

// Adds the tab; shows it as the active tab, or keeps it hidden behind the active one.
Result<std::string> add_tab(Chrome& chrome, const std::string& window_label, const std::string& kind,
                            const std::optional<std::string>& address, bool activate,
                            const std::optional<std::filesystem::path>& pane_folder = {}) {
  auto& windows = chrome.windows;
  auto view = reserve_tab(chrome, window_label, kind, address, false, pane_folder);
  if (!view) return fail(view.error());
  const std::string label = view->label;
  if (auto status = windows.add_web_view(window_label, *view); !status) {
    remove_record(chrome.state, window_label, label);
    return fail("tab webview: " + status.error());
  }
  if (!activate) {
    (void)windows.hide_web_view(label);
    chrome_layout(chrome, window_label);  // full screen shapes it too
    tabs_changed(chrome, window_label);
  } else if (auto status = chrome_activate_tab(chrome, window_label, label); !status) {
    return fail(status.error());
  }
  window_list_changed(chrome);  // a window whose tabs all slept has one awake now
  return label;
}

}  // namespace

Result<std::string> chrome_add_tab(Chrome& chrome, const std::string& window_label, const std::string& kind,
                                   const std::optional<std::string>& address) {
  return add_tab(chrome, window_label, kind, address, true);
}

Result<platform::WebViewOptions> chrome_reserve_opened_tab(Chrome& chrome, const std::string& window_label,
                                                          const std::string& address) {
  return reserve_tab(chrome, window_label, "site", address, true);
}

Result<std::string> chrome_add_pane_tab(Chrome& chrome, const std::string& window_label, const std::string& address,
                                        const std::filesystem::path& profile_folder) {
  return add_tab(chrome, window_label, "site", address, false, profile_folder);
}

Result<std::string> chrome_add_background_tab(Chrome& chrome, const std::string& window_label,
                                              const std::string& address) {
  return add_tab(chrome, window_label, "site", address, false);
}

Status chrome_activate_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  std::vector<std::string> labels;
  const std::string title_before = front_site_title(chrome.state, window_label);
  bool compare = false;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return fail(kNotChromeWindow);
    WindowEntry& entry = it->second;
    bool known = std::any_of(entry.tabs.begin(), entry.tabs.end(),
                             [&](const TabRecord& tab) { return tab.label == tab_label; });
    if (!known) return fail(kNoSuchTab);
    entry.active = tab_label;
    compare = entry.compare.has_value();
    for (const auto& tab : entry.tabs) labels.push_back(tab.label);
  }
  auto& windows = chrome.windows;
  if (windows.web_view_exists(tab_label)) {
    (void)windows.show_web_view(tab_label);
    (void)windows.focus_web_view(tab_label);
  }
  for (const auto& label : labels) {
    // A compare window's panes are all in view.
    if (!compare && label != tab_label && windows.web_view_exists(label)) (void)windows.hide_web_view(label);
  }
  full_screen_tab_behind(chrome, window_label, tab_label);
  // Shown at once: the page draws as it loads again.
  if (tab_asleep(chrome.state, window_label, tab_label)) wake_tab(chrome, window_label, tab_label);
  tabs_changed(chrome, window_label);
  front_tab_maybe_seen(chrome, window_label);
  // The lists show the front tab's title.
  if (front_site_title(chrome.state, window_label) != title_before) window_list_changed(chrome);
  return {};
}

std::string front_site_title(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return {};
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end() || is_home_tab(window_label, it->second.active)) return {};
  for (const auto& tab : it->second.tabs) {
    if (tab.label == it->second.active) return tab.title;
  }
  return {};
}

}  // namespace talvio::chrome
