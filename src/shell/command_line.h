// What a start of the program asks for, read from its arguments without
// touching anything: the running copy (or this one, when it is the first)
// then acts on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace talvio::shell {

// The browser window holds at most this many tabs; a longer list is refused
// whole rather than opened in part.
inline constexpr std::size_t kMaxAddressesAtOnce = 20;

// Exit statuses of a start that hands its request over.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

inline constexpr const char* kUsageLine =
    "Usage: talvio [--help] [--version] [--quick-prompt] [--new-window] [--open TOOL] [URL...]";

enum class StartAction {
  Show,              // no arguments: the main window comes forward
  Help,
  Version,
  OpenAddresses,     // each a tab of the browser window
  OpenTool,          // a tool window from the person's dashboard
  QuickPrompt,
  NewBrowserWindow,  // the browser window with a new home tab
};

struct StartRequest {
  StartAction action = StartAction::Show;
  std::vector<std::string> addresses;  // normalised web addresses
  std::string tool_id;

  bool operator==(const StartRequest&) const = default;
};

// Reads the arguments after the program's name. A refusal is one line that
// says what is wrong; the caller adds the usage line and exits kExitUsage.
Result<StartRequest> parse_start_arguments(const std::vector<std::string>& arguments);

// The arguments that ask for `request` again, as handed to the running copy.
std::vector<std::string> start_arguments(const StartRequest& request);

std::string help_text(std::string_view description);

// Text a person gave, made safe to print: controls, format characters and
// bad bytes become '?', and it is cut to 64 characters.
std::string printable(std::string_view text);

}  // namespace talvio::shell
