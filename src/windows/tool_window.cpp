#include "windows/tool_window.h"

#include <algorithm>

#include "chrome/chrome.h"
#include "url/validate.h"

namespace talvio::windows {
namespace {

// The longest name one folder can have on common file systems.
constexpr std::size_t kMaxIdBytes = 255;

bool is_folder_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

constexpr std::size_t kMaxMarkerBytes = 128;

// True when the window's marker changed.
bool keep_marker(chrome::ChromeState& state, const std::string& label, const std::string& marker) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(label);
  if (it == (*entries)->end() || it->second.account_marker == marker) return false;
  it->second.account_marker = marker;
  return true;
}

// Brings an open tool window forward; only a failure to focus counts.
Status bring_forward(platform::WindowSystem& windows, const std::string& label) {
  (void)windows.restore_window(label);
  (void)windows.show_window(label);
  return windows.focus_window(label);
}

}  // namespace

Status check_tool_id(std::string_view id) {
  if (id.empty()) return fail("The tool id is empty.");
  if (id.size() > kMaxIdBytes || !std::all_of(id.begin(), id.end(), is_folder_name_char)) {
    return fail("The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'.");
  }
  std::string site_tab_label = std::string(kToolLabelPrefix) + std::string(id) + "-tab-site-99";
  if (site_tab_label.find("-tab-home-") != std::string::npos) {
    return fail("The tool id would give the tool's tabs a home tab's label.");
  }
  return {};
}

std::filesystem::path tool_profile_folder(const std::filesystem::path& app_data_dir, std::string_view id) {
  return app_data_dir / "profiles" / std::string(id);
}

Status check_account_marker(std::string_view marker) {
  if (marker.empty()) return {};
  if (marker.front() == '#') {
    const bool colour = marker.size() == 7 && std::all_of(marker.begin() + 1, marker.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    return colour ? Status{} : fail("An account colour must be written #rrggbb.");
  }
  const bool plain = std::none_of(marker.begin(), marker.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (marker.size() > kMaxMarkerBytes || !plain) return fail("An account marker must be a short emoji or a colour.");
  return {};
}

Result<std::string> tool_id_of_window(std::string_view label) {
  if (!label.starts_with(kToolLabelPrefix) || label.starts_with("tool-game-")) return fail("This is not a tool's window.");
  std::string id(label.substr(kToolLabelPrefix.size()));
  if (auto status = check_tool_id(id); !status) return fail(status.error());
  return id;
}

std::string account_marker_of(chrome::ChromeState& state, const std::string& label) {
  auto entries = state.entries().lock();
  if (!entries) return "";
  auto it = (*entries)->find(label);
  return it == (*entries)->end() ? "" : it->second.account_marker;
}

Status open_tool_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                        const ToolRequest& tool) {
  if (auto status = check_tool_id(tool.id); !status) return status;
  if (auto status = check_account_marker(tool.marker); !status) return status;
  const std::string label = std::string(kToolLabelPrefix) + tool.id;
  // Two requests for one tool at once: the second finds the first's window.
  auto construction = chrome.state.serialise_construction(label);
  if (chrome.windows.window_exists(label)) {
    // The person may have chosen another marker since the window opened.
    if (keep_marker(chrome.state, label, tool.marker)) chrome::notify_bar(chrome, label, "chrome-marker");
    return bring_forward(chrome.windows, label);
  }
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  auto checked = url::validate_web_url_text(tool.url);
  if (!checked) return fail(checked.error());
  const std::string title = std::string(kToolTitlePrefix) + tool.name;
  if (auto status = chrome::chrome_open_window(chrome, label, title, *checked, tool_profile_folder(app_data_dir, tool.id));
      !status) {
    return status;
  }
  if (keep_marker(chrome.state, label, tool.marker)) chrome::notify_bar(chrome, label, "chrome-marker");
  return {};
}

}  // namespace talvio::windows
