#include "shell/page_news.h"

#include <string_view>

#include "chrome/chrome.h"
#include "panel/panel.h"
#include "platform/local_scheme.h"
#include "shell/config.h"

namespace talvio::shell {
namespace {

bool page_is(std::string_view uri, std::string_view page) {
  const std::string prefix = platform::local_page_uri(page);
  return uri.substr(0, prefix.size()) == prefix &&
         (uri.size() == prefix.size() || uri[prefix.size()] == '?' || uri[prefix.size()] == '#');
}

// Only our own pages, by where they sit and what they show.
bool is_dashboard(const platform::WebViewInfo& view) {
  const bool placed = view.window_label == kMainWindowLabel || chrome::is_home_tab(view.window_label, view.label);
  return placed && page_is(view.uri, "index.html");
}

bool is_panel(const platform::WebViewInfo& view) {
  return view.window_label == panel::kPanelLabel && view.label == panel::kPanelLabel &&
         page_is(view.uri, "panel.html");
}

}  // namespace

void tell_pages(AppContext& app, Audience audience, const std::string& event, const nlohmann::json& payload) {
  for (const auto& window : app.windows.window_labels()) {
    for (const auto& view : app.windows.web_views(window)) {
      if (is_dashboard(view) || (audience == Audience::DashboardsAndPanel && is_panel(view))) {
        (void)app.windows.emit_event(view.label, event, payload);
      }
    }
  }
}

void announce_windows_changed(AppContext& app) {
  tell_pages(app, Audience::DashboardsAndPanel, kWindowsChangedEvent, nlohmann::json::object());
}

}  // namespace talvio::shell
