// Tool windows: one custom-chrome window per tool id, with a web profile
// folder of its own that outlives the window.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "chrome/chrome_state.h"
#include "common/result.h"

namespace talvio::windows {

inline constexpr std::string_view kToolLabelPrefix = "tool-";
// Product name, space, em dash, space: 11 bytes.
inline constexpr std::string_view kToolTitlePrefix = "Talvio \u2014 ";

struct ToolRequest {
  std::string id;
  std::string name;
  std::string url;
  std::string marker;  // the account's "#rrggbb" colour or emoji; empty: none
};

// An account marker the top bar may show: empty, a "#rrggbb" colour, or a
// short text (emoji) of at most 128 bytes without control characters.
Status check_account_marker(std::string_view marker);

// The tool id of a tool window's label ("tool-<id>"); fails for any other window.
Result<std::string> tool_id_of_window(std::string_view label);

// The marker window `label` shows on its top bar; empty when none.
std::string account_marker_of(chrome::ChromeState& state, const std::string& label);

// Checks that an id can name a folder and a window whose site tabs' labels
// never look like a home tab's ("tool-" + id + "-tab-site-" + n).
Status check_tool_id(std::string_view id);

// <app data>/profiles/<id>
std::filesystem::path tool_profile_folder(const std::filesystem::path& app_data_dir, std::string_view id);

// Opens the tool's window, or only brings it forward when it is open.
Status open_tool_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                        const ToolRequest& tool);

}  // namespace talvio::windows
