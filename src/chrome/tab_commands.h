// The commands through which a top bar manages the tabs of its own window.
// Each takes the label of the window that holds the calling top bar.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "chrome/chrome_state.h"
#include "common/ordered_json.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

// [{label, kind, title, url, active}, …] in the window's tab order, members in that order.
Result<OrderedJson> chrome_tabs(Chrome& chrome, const std::string& window_label);
Result<std::string> chrome_tab_new(Chrome& chrome, const std::string& window_label, const std::string& kind,
                                   const std::optional<std::string>& url);
Status chrome_tab_activate(Chrome& chrome, const std::string& window_label, const std::string& tab_label);
Status chrome_tab_close(Chrome& chrome, const std::string& window_label, const std::string& tab_label);
Status chrome_site_nav(Chrome& chrome, const std::string& window_label, const std::string& action,
                       const std::optional<std::string>& url);

// Makes the dashboard's main window from `main_window` and `main_view` unless
// it exists. Serialised with every other construction of that label, so of two
// requests at once the second finds the first one's window.
Status ensure_main_window(Chrome& chrome, const platform::WindowOptions& main_window,
                          const platform::WebViewOptions& main_view);

// Brings the dashboard's main window forward, making it anew when it was
// closed, and minimises the caller's window.
Status chrome_home(Chrome& chrome, const std::string& caller_window_label,
                   const platform::WindowOptions& main_window, const platform::WebViewOptions& main_view);

}  // namespace talvio::chrome
