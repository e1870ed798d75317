#include "chrome/tab_sleep.h"

#include <algorithm>
#include <future>
#include <memory>

#include "chrome/chrome.h"

namespace talvio::chrome {
namespace {

constexpr const char* kFrontStaysAwake = "The tab in front stays awake.";
constexpr const char* kBackInSight = "The window is in sight again.";
// A page that does not answer in this time is not waited for: it sleeps
// without its scroll position.
constexpr auto kScrollReadTimeout = std::chrono::seconds(2);
// How often a window that stays unseen is looked at again, for tabs that
// could not sleep before (sound, a download).
constexpr auto kLongestRecheck = std::chrono::seconds(60);
constexpr auto kShortestRecheck = std::chrono::seconds(1);
// A page whose process ends on its own again this soon after the last time
// stays asleep until the person asks for it, so it cannot loop.
constexpr auto kUnaskedEndsApart = std::chrono::seconds(30);

TabRecord* find_tab(WindowEntry& entry, const std::string& tab_label) {
  auto it = std::find_if(entry.tabs.begin(), entry.tabs.end(),
                         [&](const TabRecord& tab) { return tab.label == tab_label; });
  return it == entry.tabs.end() ? nullptr : &*it;
}

bool in_full_screen(const WindowEntry& entry, const std::string& tab_label) {
  return (entry.full_screen == FullScreen::Page && entry.full_screen_tab == tab_label) ||
         (entry.full_screen == FullScreen::Window && entry.active == tab_label);
}

// What the chrome state knows of the tab, the page's own activity to follow;
// marks it falling asleep, which finish_sleep undoes.
Result<TabFacts> begin_sleep(ChromeState& state, const std::string& window_label, const std::string& tab_label,
                             SleepCause cause) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  TabRecord* tab = find_tab(it->second, tab_label);
  if (!tab) return fail(kNoSuchTab);
  if (tab->falling_asleep) return fail(awake_reason_text(AwakeReason::Asleep));
  if (cause == SleepCause::Asked && it->second.active == tab_label) return fail(kFrontStaysAwake);
  if (cause == SleepCause::Unseen && it->second.in_sight) return fail(kBackInSight);
  tab->falling_asleep = true;
  TabFacts facts;
  facts.site = !is_home_tab(window_label, tab_label);
  facts.asleep = tab->asleep;
  facts.full_screen = in_full_screen(it->second, tab_label);
  facts.working = tab->activity.activity() == Activity::Working;
  return facts;
}

platform::ScrollPosition read_scroll(platform::WindowSystem& windows, const std::string& tab_label) {
  auto answer = std::make_shared<std::promise<Result<platform::ScrollPosition>>>();
  auto future = answer->get_future();
  windows.scroll_position(tab_label, [answer](Result<platform::ScrollPosition> position) {
    answer->set_value(std::move(position));
  });
  // On the main thread the answer cannot come while we wait for it: take it
  // only if it came at once.
  const auto wait = windows.on_main_thread() ? std::chrono::seconds(0) : kScrollReadTimeout;
  if (future.wait_for(wait) != std::future_status::ready) return {};
  auto position = future.get();
  return position ? *position : platform::ScrollPosition{};
}

struct Snapshot {
  std::string url;
  platform::ScrollPosition scroll;
  platform::HistoryPosition history;
};

// Records the tab as asleep, unless something changed while the page was read.
Status mark_asleep(ChromeState& state, const std::string& window_label, const std::string& tab_label,
                   SleepCause cause, Snapshot snapshot) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  TabRecord* tab = find_tab(it->second, tab_label);
  if (!tab) return fail(kNoSuchTab);
  if (tab->asleep) return fail(awake_reason_text(AwakeReason::Asleep));
  if (cause == SleepCause::Asked && it->second.active == tab_label) return fail(kFrontStaysAwake);
  if (cause == SleepCause::Unseen && it->second.in_sight) return fail(kBackInSight);
  tab->asleep = true;
  tab->url = std::move(snapshot.url);
  tab->scroll = snapshot.scroll;
  tab->history = snapshot.history;
  tab->restore_scroll = false;
  return {};
}

// Ends what begin_sleep started: a tab marked asleep whose process did not
// end is awake after all. True when a wake was asked for meanwhile and the
// tab sleeps: the caller wakes it now.
bool finish_sleep(ChromeState& state, const std::string& window_label, const std::string& tab_label, bool marked,
                  bool ended) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return false;
  TabRecord* tab = find_tab(it->second, tab_label);
  if (!tab) return false;
  tab->falling_asleep = false;
  if (marked && !ended) tab->asleep = false;
  return std::exchange(tab->wake_asked, false) && tab->asleep;
}

// Reads the page and ends its process; `marked` tells whether the record
// was marked asleep on the way.
Status sleep_marked(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                    SleepCause cause, TabFacts facts, bool& marked) {
  auto& windows = chrome.windows;
  if (facts.site && !facts.asleep) {
    auto activity = windows.page_activity(tab_label);
    if (!activity) return fail(activity.error());
    facts.playing_audio = activity->playing_audio;
    facts.capturing = activity->capturing;
    facts.downloads = activity->downloads;
  }
  if (auto reason = awake_reason(facts); reason != AwakeReason::None) return fail(awake_reason_text(reason));
  auto url = windows.committed_uri(tab_label);
  if (!url) return fail(url.error());
  auto history = windows.history_position(tab_label);
  Snapshot snapshot{*url, read_scroll(windows, tab_label), history ? *history : platform::HistoryPosition{}};
  if (auto status = mark_asleep(chrome.state, window_label, tab_label, cause, std::move(snapshot)); !status) {
    return status;
  }
  marked = true;
  return windows.end_web_process(tab_label);
}

std::vector<std::string> site_tabs_of(ChromeState& state, const std::string& window_label, std::string* active) {
  std::vector<std::string> labels;
  auto entries = state.entries().lock();
  if (!entries) return labels;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return labels;
  if (active) *active = it->second.active;
  for (const auto& tab : it->second.tabs) {
    if (!is_home_tab(window_label, tab.label)) labels.push_back(tab.label);
  }
  return labels;
}

// Changes the tab's record under the chrome state lock; false when there is none.
template <typename Change>
bool change_tab(ChromeState& state, const std::string& window_label, const std::string& tab_label, Change change) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return false;
  TabRecord* tab = find_tab(it->second, tab_label);
  if (!tab) return false;
  change(*tab);
  return true;
}

// The person sees why the tab stopped instead of an empty page; it stays
// asleep meanwhile.
void show_memory_page(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                      const std::string& url) {
  if (chrome.windows.show_memory_page(tab_label, url)) return;
  change_tab(chrome.state, window_label, tab_label,
             [](TabRecord& tab) { tab.memory_page = TabRecord::MemoryPage::None; });
}

// The tab's own mark, and the window's among the open windows.
void sleep_changed(Chrome& chrome, const std::string& window_label) {
  tabs_changed(chrome, window_label);
  window_list_changed(chrome);
}

bool has_awake_site_tab(const std::string& window_label, const WindowEntry& entry) {
  return std::any_of(entry.tabs.begin(), entry.tabs.end(), [&](const TabRecord& tab) {
    return !tab.asleep && !is_home_tab(window_label, tab.label);
  });
}

}  // namespace

Status put_tab_to_sleep(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                        SleepCause cause) {
  auto facts = begin_sleep(chrome.state, window_label, tab_label, cause);
  if (!facts) return fail(facts.error());
  bool marked = false;
  auto status = sleep_marked(chrome, window_label, tab_label, cause, *facts, marked);
  if (finish_sleep(chrome.state, window_label, tab_label, marked, status.ok())) {
    wake_tab(chrome, window_label, tab_label);
    return {};
  }
  if (status) sleep_changed(chrome, window_label);
  return status;
}

std::vector<std::string> put_other_tabs_to_sleep(Chrome& chrome, const std::string& window_label) {
  std::string active;
  std::vector<std::string> asleep;
  for (const auto& label : site_tabs_of(chrome.state, window_label, &active)) {
    if (label == active) continue;
    if (put_tab_to_sleep(chrome, window_label, label, SleepCause::Asked)) asleep.push_back(label);
  }
  return asleep;
}

void wake_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label, WakeBy by) {
  bool on_memory_page = false;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    TabRecord* tab = find_tab(it->second, tab_label);
    if (!tab || !tab->asleep) return;
    // Its process is still being ended: the sleep wakes it once that is done
    // (loading it again, whatever `by`: a navigation now could be cut off).
    if (tab->falling_asleep) {
      tab->wake_asked = true;
      return;
    }
    tab->asleep = false;
    on_memory_page = tab->memory_page == TabRecord::MemoryPage::Shown;
    tab->memory_page = TabRecord::MemoryPage::None;
    tab->restore_scroll = by == WakeBy::Reload && tab->scroll != platform::ScrollPosition{};
  }
  // The view kept its address and history: loading again starts a new web
  // process on the current history entry, in the view's own profile. Our
  // memory page is an entry after the page's.
  if (by == WakeBy::Reload && on_memory_page) {
    (void)chrome.windows.go_back(tab_label);
  } else if (by == WakeBy::Reload) {
    (void)chrome.windows.reload(tab_label);
  }
  sleep_changed(chrome, window_label);
}

bool tab_asleep(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return false;
  const TabRecord* tab = find_tab(it->second, tab_label);
  return tab && tab->asleep;
}

bool window_asleep(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return false;
  bool any_site = false;
  for (const auto& tab : it->second.tabs) {
    if (is_home_tab(window_label, tab.label)) continue;
    if (!tab.asleep) return false;
    any_site = true;
  }
  return any_site;
}

void window_sight_changed(Chrome& chrome, const std::string& window_label, bool in_sight,
                          SleepClock::time_point now) {
  std::string wake;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    WindowEntry& entry = it->second;
    entry.in_sight = in_sight;
    if (in_sight) {
      entry.out_of_sight_since.reset();
      entry.sleep_checked_at.reset();
      const TabRecord* active = find_tab(entry, entry.active);
      if (active && active->asleep) wake = active->label;
    } else if (!entry.out_of_sight_since) {
      entry.out_of_sight_since = now;
    }
  }
  // Only the tab in front wakes; the others wake when they are switched to.
  if (!wake.empty()) {
    chrome.state.start_thread([chrome, window_label, wake]() mutable { wake_tab(chrome, window_label, wake); });
  }
  if (auto changed = chrome.state.sleep_settings().schedule_changed) changed();
}

std::optional<SleepClock::time_point> sleep_due_windows(Chrome& chrome, SleepClock::time_point now) {
  const SleepSettings settings = chrome.state.sleep_settings();
  const auto recheck = std::clamp<std::chrono::milliseconds>(settings.delay, kShortestRecheck, kLongestRecheck);
  std::vector<std::string> due;
  std::optional<SleepClock::time_point> next;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return std::nullopt;
    for (auto& [label, entry] : **entries) {
      WindowFacts window;
      window.sleeps_when_unseen = settings.sleeps_when_unseen && settings.sleeps_when_unseen(label);
      window.in_sight = entry.in_sight;
      window.out_of_sight_since = entry.out_of_sight_since;
      auto at = window_due_at(window, settings.delay);
      if (!at || !has_awake_site_tab(label, entry)) continue;
      if (entry.sleep_checked_at) at = std::max(*at, *entry.sleep_checked_at + recheck);
      if (*at <= now) {
        due.push_back(label);
        entry.sleep_checked_at = now;
        at = now + recheck;
      }
      next = next ? std::min(*next, *at) : *at;
    }
  }
  for (const auto& label : due) {
    // Read when it matters, so a change the person made meanwhile counts.
    if (settings.kept_awake && settings.kept_awake(label)) continue;
    for (const auto& tab : site_tabs_of(chrome.state, label, nullptr)) {
      (void)put_tab_to_sleep(chrome, label, tab, SleepCause::Unseen);
    }
  }
  return next;
}

void tab_process_ended(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                       platform::WebProcessEnd why, SleepClock::time_point now) {
  if (why == platform::WebProcessEnd::OnPurpose) return;  // it was put to sleep
  // Ended by the engine (a crash, the memory limit): the tab is as good as
  // asleep, and wakes as a sleeping one does; in front it loads again once.
  auto committed = chrome.windows.committed_uri(tab_label);
  const std::string url = committed ? *committed : "";
  bool wake_now = false;
  bool memory_page = false;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    TabRecord* tab = find_tab(it->second, tab_label);
    if (!tab || is_home_tab(window_label, tab_label)) return;
    const bool again = tab->ended_unasked && now - *tab->ended_unasked < kUnaskedEndsApart;
    tab->asleep = true;
    tab->url = url;
    tab->scroll = {};
    tab->restore_scroll = false;
    tab->ended_unasked = now;
    // Every pane of a compare window is in front.
    const bool in_front = it->second.active == tab_label || it->second.compare.has_value();
    wake_now = !again && in_front && it->second.in_sight;
    memory_page = why == platform::WebProcessEnd::MemoryLimit && !wake_now && !url.empty();
    tab->memory_page = memory_page ? TabRecord::MemoryPage::Loading : TabRecord::MemoryPage::None;
  }
  if (memory_page) show_memory_page(chrome, window_label, tab_label, url);
  if (wake_now) {
    chrome.state.start_thread([chrome, window_label, tab_label]() mutable { wake_tab(chrome, window_label, tab_label); });
  }
  sleep_changed(chrome, window_label);
}

void tab_page_loaded(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                     const std::string& uri) {
  std::optional<platform::ScrollPosition> back_to;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return;
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return;
    TabRecord* tab = find_tab(it->second, tab_label);
    if (!tab || !tab->restore_scroll) return;
    tab->restore_scroll = false;
    // Only the page it slept on: a navigation meanwhile starts at the top.
    if (uri == tab->url) back_to = tab->scroll;
  }
  if (back_to) (void)chrome.windows.scroll_to(tab_label, *back_to);
}

void tab_page_committed(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  bool woke = false;
  change_tab(chrome.state, window_label, tab_label, [&](TabRecord& tab) {
    if (!tab.asleep) return;
    if (tab.memory_page == TabRecord::MemoryPage::Loading) {
      tab.memory_page = TabRecord::MemoryPage::Shown;
    } else if (tab.memory_page == TabRecord::MemoryPage::Shown) {
      tab.memory_page = TabRecord::MemoryPage::None;
      tab.asleep = false;
      woke = true;
    }
  });
  if (woke) sleep_changed(chrome, window_label);
}

}  // namespace talvio::chrome
