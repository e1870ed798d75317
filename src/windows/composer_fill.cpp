#include "windows/composer_fill.h"

#include <cstdio>
#include <thread>

#include "chrome/chrome.h"
#include "chrome/tab_sleep.h"
#include "platform/wait.h"
#include "windows/composer_script.h"

namespace talvio::windows {
namespace {

constexpr std::chrono::milliseconds kLoadPoll{100};
// The script waits for the page to load and for a composer to appear.
constexpr std::chrono::seconds kScriptLimit{30};
// A page that gives way to another while the script runs is tried again.
constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kRetryPause{500};

// The view has committed a page, no other load is under way, and its page
// has finished loading.
bool page_settled(platform::WindowSystem& windows, const std::string& label) {
  auto committed = windows.committed_uri(label);
  auto current = windows.current_uri(label);
  auto loading = windows.page_loading(label);
  return committed && current && loading && !committed->empty() && *committed == *current && !*loading;
}

Status wait_for_page(platform::WindowSystem& windows, const std::string& label) {
  const auto give_up = std::chrono::steady_clock::now() + kPageLoadWait;
  while (!page_settled(windows, label)) {
    if (!windows.web_view_exists(label)) return fail("the tool's page was closed");
    if (std::chrono::steady_clock::now() > give_up) return fail("the tool's page did not load");
    std::this_thread::sleep_for(kLoadPoll);
  }
  return {};
}

Result<FillOutcome> outcome_of(const nlohmann::json& answer) {
  if (answer == "filled") return FillOutcome::Filled;
  if (answer == "sign-in") return FillOutcome::SignIn;
  if (answer == "none") return FillOutcome::NoComposer;
  return fail("the composer script gave no answer");
}

// Enter, pressed as the keyboard would, in the composer that has the prompt,
// so that the site sends it as it sends a person's.
Result<FillOutcome> sent_if_asked(platform::WindowSystem& windows, const FillRequest& request,
                                  Result<FillOutcome> outcome) {
  if (!outcome || *outcome != FillOutcome::Filled || !request.send_at_once) return outcome;
  (void)windows.focus_web_view(request.view_label);
  if (auto pressed = windows.press_key(request.view_label, "Return"); !pressed) {
    // The prompt is in: the person presses the tool's send.
    std::fprintf(stderr, "talvio: Enter could not be pressed for the prompt: %s\n", pressed.error().c_str());
    return FillOutcome::Filled;
  }
  return FillOutcome::Sent;
}

std::optional<std::string> active_tab(chrome::ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto found = (*entries)->find(window_label);
  if (found == (*entries)->end() || found->second.active.empty()) return std::nullopt;
  return found->second.active;
}

}  // namespace

std::string_view outcome_name(FillOutcome outcome) {
  switch (outcome) {
    case FillOutcome::Sent: return "sent";
    case FillOutcome::Filled: return "filled";
    case FillOutcome::NoComposer: return "no-composer";
    case FillOutcome::SignIn: return "sign-in";
  }
  return "";
}

Result<FillOutcome> fill_composer(platform::WindowSystem& windows, const FillRequest& request) {
  if (windows.on_main_thread()) return fail("cannot wait for a page on the main thread");
  const nlohmann::json arguments = {{"prompt", request.prompt}};
  std::string last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (auto loaded = wait_for_page(windows, request.view_label); !loaded) return fail(loaded.error());
    auto answer = platform::evaluate_isolated_and_wait(windows, request.view_label, kComposerWorld, kComposerScript,
                                                       arguments, kScriptLimit);
    if (answer) return sent_if_asked(windows, request, outcome_of(*answer));
    last_error = answer.error();
    // A page that was just woken or sent elsewhere starts its load a moment later.
    std::this_thread::sleep_for(kRetryPause);
  }
  return fail(last_error);
}

Result<FillOutcome> deliver_prompt(chrome::Chrome& chrome, const std::string& window_label, const std::string& prompt,
                                   bool send_at_once) {
  auto tab = active_tab(chrome.state, window_label);
  if (!tab) return fail("the tool's window has no page open");
  if (chrome::tab_asleep(chrome.state, window_label, *tab)) chrome::wake_tab(chrome, window_label, *tab);
  auto outcome = fill_composer(chrome.windows, {*tab, prompt, send_at_once});
  if (outcome && (*outcome == FillOutcome::Sent || *outcome == FillOutcome::Filled)) return outcome;
  // Nothing took it (or the page could not be reached): the person pastes it.
  if (auto copied = chrome.windows.set_clipboard_text(prompt); !copied) return fail(copied.error());
  chrome::notify_bar(chrome, window_label, kBarNoticeEvent, {{"text", kPasteNotice}});
  if (!outcome) {
    std::fprintf(stderr, "talvio: the prompt could not be put in: %s\n", outcome.error().c_str());
    return FillOutcome::NoComposer;
  }
  return outcome;
}

}  // namespace talvio::windows
