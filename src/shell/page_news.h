// Telling our own pages what changed behind their backs, by what they show:
// the dashboards (the main window's and every home tab) and the panel. A
// website is never in such a view, and is never told anything.
//
// Events:
//   "windows-changed" to dashboards and the panel: the open windows, or
//                     whether one sleeps, changed (list_open_windows reads them)
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_context.h"

namespace talvio::shell {

inline constexpr const char* kWindowsChangedEvent = "windows-changed";

enum class Audience { Dashboards, DashboardsAndPanel };

void tell_pages(AppContext& app, Audience audience, const std::string& event, const nlohmann::json& payload);

// Emits "windows-changed" to the pages that list the open windows.
void announce_windows_changed(AppContext& app);

}  // namespace talvio::shell
