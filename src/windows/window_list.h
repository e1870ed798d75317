// The open browser, tool and game windows, listed for switching.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/ordered_json.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::windows {

struct WindowListEntry {
  std::string label;
  std::string display_name;
  std::string kind;  // "browser", "tool" or "compare"
  bool asleep = false;  // every site tab of the window sleeps
  std::string activity = "idle";  // its tabs' strongest: "done", then "working", then "idle"
  std::string title;  // its front site tab's title, whose count the lists show ("(3) Inbox")
  std::string marker;  // a tool account's colour or emoji; empty: none
  bool operator==(const WindowListEntry&) const = default;
};

// A tool window's title without "Talvio — ", or its id when the title does
// not carry that prefix.
std::string display_name_of(const std::string& label, const Result<std::string>& title);

// Every open browser and tool window except the caller's, by label in byte
// order; `asleep` tells which of them sleep, `activity` what they do and
// `front_title` the title of their tab in front (each may be left out).
std::vector<WindowListEntry> list_open_windows(
    platform::WindowSystem& windows, const std::string& caller_window_label,
    const std::function<bool(const std::string&)>& asleep = {},
    const std::function<std::string(const std::string&)>& activity = {},
    const std::function<std::string(const std::string&)>& front_title = {});
// [{label, displayName, kind, asleep, activity, title[, marker]}, …], members
// in that order; `marker` only for a window that has one.
OrderedJson to_json(const std::vector<WindowListEntry>& entries);

// Restores, shows and focuses a browser or tool window.
Status focus_window(platform::WindowSystem& windows, const std::string& label);

}  // namespace talvio::windows
