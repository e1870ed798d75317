#include "chrome/activity_watch.h"

#include <utility>

#include "chrome/chrome.h"
#include "common/text.h"

namespace talvio::chrome {
namespace {

// Runs `fn` on the tab's record under the lock; nothing for a tab that is gone.
template <typename Fn>
auto with_tab(ChromeState& state, const std::string& window_label, const std::string& tab_label, Fn fn)
    -> std::optional<decltype(fn(std::declval<TabRecord&>()))> {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return std::nullopt;
  for (auto& tab : it->second.tabs) {
    if (tab.label == tab_label) return fn(tab);
  }
  return std::nullopt;
}

// Runs `change` on the tab's activity under the lock; gives the activity
// after it when it changed.
template <typename Change>
std::optional<Activity> change_tab(ChromeState& state, const std::string& window_label, const std::string& tab_label,
                                   Change change) {
  auto after = with_tab(state, window_label, tab_label, [&](TabRecord& tab) -> std::optional<Activity> {
    const Activity before = tab.activity.activity();
    change(tab.activity);
    if (tab.activity.activity() == before) return std::nullopt;
    return tab.activity.activity();
  });
  return after ? *after : std::nullopt;
}

ActivityClock::time_point now_of(ChromeState& state) {
  auto clock = state.activity_settings().clock;
  return clock ? clock() : ActivityClock::now();
}

void tell_pages(Chrome& chrome, const std::string& window_label) {
  tabs_changed(chrome, window_label);
  window_list_changed(chrome);
}

bool tab_in_front(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  return it != (*entries)->end() && it->second.active == tab_label;
}

// The tab's title, when its last notice is far enough behind; notes this one.
std::optional<std::string> take_notice_turn(ChromeState& state, const std::string& window_label,
                                            const std::string& tab_label, ActivityClock::time_point now) {
  auto title = with_tab(state, window_label, tab_label, [&](TabRecord& tab) -> std::optional<std::string> {
    if (tab.finish_noticed && now - *tab.finish_noticed < kFinishNoticeGap) return std::nullopt;
    tab.finish_noticed = now;
    return tab.title;
  });
  return title ? *title : std::nullopt;
}

// A tab finished: seen, it is idle at once; unseen, the person is told as
// they chose.
void tab_finished(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  auto& windows = chrome.windows;
  auto focused = windows.is_focused(window_label);
  const bool window_focused = focused && *focused;
  if (window_focused && tab_in_front(chrome.state, window_label, tab_label)) {
    if (change_tab(chrome.state, window_label, tab_label, [](TabActivity& a) { (void)a.seen(); })) {
      tell_pages(chrome, window_label);
    }
    return;
  }
  const ActivitySettings settings = chrome.state.activity_settings();
  if (settings.do_not_disturb && settings.do_not_disturb()) return;
  auto page = windows.committed_uri(tab_label);
  if (!settings.notify_when_done || !settings.notify_when_done(window_label, page ? *page : "")) return;
  if (!window_focused) (void)windows.set_urgent(window_label, true);
  auto title = take_notice_turn(chrome.state, window_label, tab_label, now_of(chrome.state));
  if (!title || !settings.send_notice) return;
  const std::string name = settings.tool_name ? settings.tool_name(window_label, page ? *page : "") : window_label;
  settings.send_notice({name + " has finished", finish_notice_body(*title), window_label, tab_label});
}

void activity_changed(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                      Activity now_is) {
  tell_pages(chrome, window_label);
  if (now_is == Activity::Done) tab_finished(chrome, window_label, tab_label);
}

void ask_to_watch(ChromeState& state) {
  if (auto watch = state.activity_settings().watch) watch();
}

void page_signal(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                 const platform::PageSignal& signal) {
  const auto now = now_of(chrome.state);
  bool watching = false;
  auto changed = change_tab(chrome.state, window_label, tab_label, [&](TabActivity& activity) {
    switch (signal.kind) {
      case platform::PageSignal::Kind::Input:
        activity.input(now);
        break;
      case platform::PageSignal::Kind::RequestStarted:
        activity.request_started(signal.request, now);
        break;
      case platform::PageSignal::Kind::RequestFinished:
        activity.request_finished(signal.request);
        break;
    }
    (void)activity.update(now);
    watching = activity.watching(now);
  });
  if (changed) activity_changed(chrome, window_label, tab_label, *changed);
  if (watching && signal.kind == platform::PageSignal::Kind::Input) ask_to_watch(chrome.state);
}

struct WatchedTab {
  std::string window_label;
  std::string tab_label;
};

struct Watched {
  std::vector<WatchedTab> to_read;  // their turn to be read, noted
  bool any = false;                 // some tab may be working
};

Watched watched_tabs(ChromeState& state, ActivityClock::time_point now) {
  Watched out;
  auto entries = state.entries().lock();
  if (!entries) return out;
  for (auto& [label, entry] : **entries) {
    for (auto& tab : entry.tabs) {
      if (tab.asleep || !tab.activity.watching(now)) continue;
      out.any = true;
      if (tab.activity.take_reading_turn(now)) out.to_read.push_back({label, tab.label});
    }
  }
  return out;
}

}  // namespace

Activity window_activity(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return Activity::Idle;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return Activity::Idle;
  Activity out = Activity::Idle;
  for (const auto& tab : it->second.tabs) out = strongest(out, tab.activity.activity());
  return out;
}

std::string finish_notice_body(const std::string& page_title) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < page_title.size() && kept < kFinishNoticeBodyCharacters;) {
    const char32_t cp = text::next_code_point(page_title, i);
    if (text::is_control(cp) || text::is_format(cp)) continue;
    text::append_utf8(out, cp);
    ++kept;
  }
  return out;
}


void watch_site_activity(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                         platform::WebViewOptions& view) {
  view.on_page_signal = [chrome, window_label, tab_label](const platform::PageSignal& signal) mutable {
    page_signal(chrome, window_label, tab_label, signal);
  };
}

void tab_activity_ended(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  if (change_tab(chrome.state, window_label, tab_label, [](TabActivity& a) { a.forget(); })) {
    tell_pages(chrome, window_label);
  }
}

void front_tab_maybe_seen(Chrome& chrome, const std::string& window_label) {
  auto focused = chrome.windows.is_focused(window_label);
  if (!focused || !*focused) return;
  (void)chrome.windows.set_urgent(window_label, false);
  std::string active;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    active = it->second.active;
  }
  if (change_tab(chrome.state, window_label, active, [](TabActivity& a) { (void)a.seen(); })) {
    tell_pages(chrome, window_label);
  }
}

void withdraw_finish_notices(Chrome& chrome, const std::string& window_label) {
  std::vector<std::string> noticed;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    for (const auto& tab : it->second.tabs) {
      if (tab.finish_noticed) noticed.push_back(tab.label);
    }
  }
  const auto withdraw = chrome.state.activity_settings().withdraw_notice;
  for (const auto& tab : noticed) {
    if (withdraw) withdraw(tab);
  }
}

void show_finished_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  if (!chrome.windows.window_exists(window_label)) return;
  if (auto status = chrome_activate_tab(chrome, window_label, tab_label); !status) return;
  bring_to_front(chrome.windows, window_label);
  (void)chrome.windows.set_urgent(window_label, false);
  // The person asked to see it: its marks go whether or not the window
  // manager has given the window the focus yet.
  if (change_tab(chrome.state, window_label, tab_label, [](TabActivity& a) { (void)a.seen(); })) {
    tell_pages(chrome, window_label);
  }
}

bool watch_working_tabs(Chrome& chrome, ActivityClock::time_point now) {
  const auto watched = watched_tabs(chrome.state, now);
  for (const auto& tab : watched.to_read) {
    chrome.windows.read_page_observer(
        tab.tab_label, [chrome, tab](Result<platform::PageObserverCounts> counts) mutable {
          const auto at = now_of(chrome.state);
          auto changed = change_tab(chrome.state, tab.window_label, tab.tab_label, [&](TabActivity& activity) {
            activity.reading_answered();
            if (counts) activity.observed(*counts, at);
            (void)activity.update(at);
          });
          if (changed) activity_changed(chrome, tab.window_label, tab.tab_label, *changed);
        });
  }
  return watched.any;
}

ActivityWatcher::ActivityWatcher(Chrome chrome, ActivitySettings settings)
    : PokedThread([chrome]() mutable -> std::optional<ActivityClock::time_point> {
        if (!watch_working_tabs(chrome, now_of(chrome.state))) return std::nullopt;
        return ActivityClock::now() + kObserverInterval;
      }),
      chrome_(chrome) {
  settings.watch = [this] { poke(); };
  chrome_.state.set_activity_settings(std::move(settings));
}

ActivityWatcher::~ActivityWatcher() {
  ActivitySettings settings = chrome_.state.activity_settings();
  settings.watch = nullptr;
  chrome_.state.set_activity_settings(std::move(settings));
}

}  // namespace talvio::chrome
