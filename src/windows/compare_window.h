// The compare window: two to four tools side by side, each in the profile
// its own tool window uses, so each pane is signed in as the tool is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "windows/tool_window.h"

namespace talvio::windows {

inline constexpr const char* kCompareLabel = "compare";
inline constexpr std::string_view kCompareTitlePrefix = "Compare: ";

struct CompareTool {
  ToolRequest tool;
  std::string prompt_address;  // "…{prompt}…", empty: the composer only
};

struct CompareRequest {
  std::vector<CompareTool> tools;  // left to right
  std::vector<double> widths;      // each pane's share; anything else gives equal shares
  std::vector<std::string> left_out;  // what the asker already left out, said with the rest
};

// What opening showed: the tools left out, and why, in the person's words.
struct CompareOpened {
  std::vector<std::string> left_out;
};

// Opens the compare window with what can be shown of the request: tools
// past the fourth, repeated or with an unusable id or address are left out
// and named. Refuses when fewer than two remain or a compare window is open.
Result<CompareOpened> open_compare_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                                          const CompareRequest& request,
                                          const std::function<bool(const std::string&)>& tool_window_open);

// "Compare: ChatGPT, Claude"
std::string compare_title(const std::vector<std::string>& tool_names);

// Closes one pane; the window goes with its last.
Status close_pane(chrome::Chrome& chrome, const std::string& window_label, const std::string& tab_label);

// Closes the pane and opens its tool in the tool's own window at the page
// the pane showed, in the same profile: still signed in.
Status pane_to_own_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                          const std::string& window_label, const std::string& tab_label);

inline constexpr const char* kOutcomeSent = "Sent";
inline constexpr const char* kOutcomeFilled = "Filled \u2014 press Enter in the pane";
inline constexpr const char* kOutcomeSignIn = "Sign in first";
inline constexpr const char* kOutcomeClipboard = "Couldn't find where to type \u2014 pasted to the clipboard";

// Puts the prompt into every pane at once, each on a thread of its own: by
// the tool's prompt address where it has one (which starts the chat), else
// into its composer, pressing Enter there only when `send_at_once`; each
// pane's header then says what happened. A pane with nowhere to type (and not on a
// sign-in page) leaves the prompt on the clipboard.
Status send_to_panes(chrome::Chrome& chrome, const std::string& window_label, const std::string& prompt,
                     bool send_at_once);

}  // namespace talvio::windows
