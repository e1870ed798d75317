#include "windows/window_list.h"

#include <algorithm>

#include "windows/compare_window.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

constexpr const char* kBrowserLabel = "browser";

bool is_tool_label(const std::string& label) { return label.starts_with(kToolLabelPrefix); }

bool switchable(const std::string& label) {
  return label == kBrowserLabel || label == kCompareLabel || is_tool_label(label);
}

}  // namespace

std::string display_name_of(const std::string& label, const Result<std::string>& title) {
  if (title && title->starts_with(kToolTitlePrefix)) return title->substr(kToolTitlePrefix.size());
  return label.substr(std::min(label.size(), kToolLabelPrefix.size()));
}

std::vector<WindowListEntry> list_open_windows(platform::WindowSystem& windows,
                                               const std::string& caller_window_label,
                                               const std::function<bool(const std::string&)>& asleep,
                                               const std::function<std::string(const std::string&)>& activity,
                                               const std::function<std::string(const std::string&)>& front_title) {
  std::vector<WindowListEntry> out;
  for (const auto& label : windows.window_labels()) {
    if (label == caller_window_label) continue;
    if (label == kBrowserLabel) {
      out.push_back({label, "Browser", "browser"});
    } else if (is_tool_label(label)) {
      auto info = windows.window_info(label);
      Result<std::string> title = info ? Result<std::string>(info->title) : Result<std::string>(fail(info.error()));
      out.push_back({label, display_name_of(label, title), "tool"});
    } else if (label == kCompareLabel) {
      auto info = windows.window_info(label);
      const bool titled = info && info->title.starts_with(kToolTitlePrefix);
      out.push_back({label, titled ? info->title.substr(kToolTitlePrefix.size()) : "Compare", "compare"});
    }
  }
  if (asleep) {
    for (auto& entry : out) entry.asleep = asleep(entry.label);
  }
  if (activity) {
    for (auto& entry : out) entry.activity = activity(entry.label);
  }
  if (front_title) {
    for (auto& entry : out) entry.title = front_title(entry.label);
  }
  // std::string compares as unsigned bytes; a prefix sorts first.
  std::sort(out.begin(), out.end(),
            [](const WindowListEntry& a, const WindowListEntry& b) { return a.label < b.label; });
  return out;
}

OrderedJson to_json(const std::vector<WindowListEntry>& entries) {
  OrderedJson out = OrderedJson::array();
  for (const auto& entry : entries) {
    OrderedJson item{{"label", entry.label},
                     {"displayName", entry.display_name},
                     {"kind", entry.kind},
                     {"asleep", entry.asleep},
                     {"activity", entry.activity},
                     {"title", entry.title}};
    if (!entry.marker.empty()) item["marker"] = entry.marker;
    out.push_back(std::move(item));
  }
  return out;
}

Status focus_window(platform::WindowSystem& windows, const std::string& label) {
  if (!switchable(label)) return fail("not a switchable window");
  if (!windows.window_exists(label)) return fail("window not found");
  if (auto status = windows.restore_window(label); !status) return status;
  if (auto status = windows.show_window(label); !status) return status;
  return windows.focus_window(label);
}

}  // namespace talvio::windows
