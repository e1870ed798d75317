// Find in page for the top bar's find bar: the engine searches the active
// tab; this side counts where the current match is ("2 of 3").
#include <algorithm>
#include <chrono>
#include <future>

#include "chrome/chrome.h"
#include "chrome/window_tools.h"

namespace talvio::chrome {
namespace {

constexpr auto kFindTimeout = std::chrono::seconds(10);

Result<platform::FindOutcome> find_and_wait(platform::WindowSystem& windows, const std::string& view,
                                            const platform::FindQuery& query) {
  auto answer = std::make_shared<std::promise<Result<platform::FindOutcome>>>();
  auto future = answer->get_future();
  windows.find(view, query, [answer](Result<platform::FindOutcome> outcome) { answer->set_value(std::move(outcome)); });
  if (future.wait_for(kFindTimeout) != std::future_status::ready) return fail("the page did not answer the search");
  return future.get();
}

struct Snapshot {
  std::string active;
  FindSession session;
};

Result<Snapshot> snapshot(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return fail(kNotChromeWindow);
  return Snapshot{it->second.active, it->second.find};
}

// Stores the session unless another search stored its own since `seen`
// (the engine was asked without the lock held); false when it had.
bool store(ChromeState& state, const std::string& window_label, FindSession session, const FindSession& seen) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end() || it->second.find.stored != seen.stored) return false;
  session.stored = seen.stored + 1;
  it->second.find = std::move(session);
  return true;
}

// Steps the current match by one, round the end.
unsigned stepped(unsigned index, unsigned matches, bool forward) {
  if (matches == 0) return 0;
  if (index == 0 || index > matches) return forward ? 1 : matches;
  if (forward) return index % matches + 1;
  return index == 1 ? matches : index - 1;
}

}  // namespace

Result<FindResult> chrome_find(Chrome& chrome, const std::string& window_label, const std::string& action,
                               const std::string& text, bool case_sensitive) {
  if (action != "find" && action != "next" && action != "previous" && action != "close") {
    return fail("unknown find action");
  }
  auto now = snapshot(chrome.state, window_label);
  if (!now) return fail(now.error());
  auto& windows = chrome.windows;
  FindSession session = now->session;
  // The highlight goes with the search: off in the tab searched before.
  if (!session.view.empty() && (action == "close" || text.empty() || session.view != now->active)) {
    if (windows.web_view_exists(session.view)) (void)windows.end_find(session.view);
    session = {};
  }
  if (action == "close" || text.empty() || now->active.empty() || !windows.web_view_exists(now->active)) {
    (void)store(chrome.state, window_label, session, now->session);
    // Closing the find bar hands the keyboard back to the page.
    if (action == "close" && windows.web_view_exists(now->active)) (void)windows.focus_web_view(now->active);
    return FindResult{};
  }
  const bool same_search = session.view == now->active && session.text == text &&
                           session.case_sensitive == case_sensitive && action != "find";
  platform::FindQuery query{text, platform::FindQuery::Direction::First, case_sensitive};
  if (same_search) {
    query.direction = action == "next" ? platform::FindQuery::Direction::Next : platform::FindQuery::Direction::Previous;
  }
  auto outcome = find_and_wait(windows, now->active, query);
  if (!outcome) return fail(outcome.error());
  session.view = now->active;
  session.text = text;
  session.case_sensitive = case_sensitive;
  // The engine counts only on a new search; a step reports just whether it
  // found one.
  if (same_search) {
    session.matches = outcome->matches == 0 ? 0 : std::max(session.matches, 1u);
    session.index = stepped(session.index, session.matches, action == "next");
  } else {
    session.matches = outcome->matches;
    session.index = outcome->matches > 0 ? 1 : 0;
  }
  // A search that came later and answered first has the last word; this one
  // still answers its own caller.
  (void)store(chrome.state, window_label, session, now->session);
  return FindResult{session.index, session.matches};
}

}  // namespace talvio::chrome
