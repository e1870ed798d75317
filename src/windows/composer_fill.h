// Putting a prompt into a tool's composer, as a paste would: from a script
// world of the program's own (the site's scripts neither see nor change it),
// with the prompt handed over as an argument, never as script text. Where the
// page has no composer, the prompt goes on the clipboard and the window's top
// bar says how to paste it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::windows {

inline constexpr const char* kComposerWorld = "talvio-composer";
inline constexpr const char* kPasteNotice = "Press Ctrl+V to paste your prompt";
// What a top bar hears to show a notice: {"text": …}.
inline constexpr const char* kBarNoticeEvent = "chrome-notice";
// How long a page may take to commit and load before the prompt gives up on it.
inline constexpr std::chrono::seconds kPageLoadWait{30};

enum class FillOutcome {
  Sent,        // put in and Enter pressed in it
  Filled,      // put in; the person presses the tool's own send
  NoComposer,  // none found: nothing was changed on the page
  SignIn,      // none found, and the page asks for a password
};
// "sent", "filled", "no-composer", "sign-in".
std::string_view outcome_name(FillOutcome outcome);

struct FillRequest {
  std::string view_label;  // a site view
  std::string prompt;
  bool send_at_once = false;
};

// Waits until the view's page has committed and finished loading, then finds
// its composer and puts the prompt in. Off the main thread only: it waits.
Result<FillOutcome> fill_composer(platform::WindowSystem& windows, const FillRequest& request);

// fill_composer on the active tab of window w (woken first if it sleeps);
// where no composer takes it, the prompt goes on the clipboard and w's top
// bar shows kPasteNotice. Off the main thread only.
Result<FillOutcome> deliver_prompt(chrome::Chrome& chrome, const std::string& window_label, const std::string& prompt,
                                   bool send_at_once);

}  // namespace talvio::windows
