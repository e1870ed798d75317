// Page zoom of custom-chrome windows: a tool window zooms as one, the
// browser and game windows per site; levels are kept in the profile folder.
#include <cmath>
#include <cstdio>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/window_tools.h"
#include "url/url.h"

namespace talvio::chrome {
namespace {

struct ZoomScope {
  std::optional<std::filesystem::path> folder;
  std::string active;
  std::vector<std::string> site_tabs;
};

Result<ZoomScope> scope_of(Chrome& chrome, const std::string& window_label) {
  ZoomScope scope;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return fail(kNotChromeWindow);
    scope.folder = it->second.data_folder;
    scope.active = it->second.active;
    for (const auto& tab : it->second.tabs) {
      if (!is_home_tab(window_label, tab.label)) scope.site_tabs.push_back(tab.label);
    }
  }
  if (!scope.folder) scope.folder = chrome.state.default_profile_folder();
  return scope;
}

std::string uri_of(Chrome& chrome, const std::string& tab_label) {
  auto uri = chrome.windows.current_uri(tab_label);
  return uri ? *uri : "";
}

nlohmann::json percent(std::optional<double> level) {
  if (!level) return nullptr;
  return static_cast<int>(std::lround(*level * 100));
}

void tell_bar(Chrome& chrome, const std::string& window_label, std::optional<double> level) {
  notify_bar(chrome, window_label, "chrome-zoom", {{"zoom", percent(level)}});
}

}  // namespace

std::string zoom_key(const std::string& window_label, const std::string& url) {
  if (window_label.starts_with("tool-") && !window_label.starts_with("tool-game-")) return kWholeProfile;
  auto parsed = url::parse(url);
  return parsed ? url::api::hostname(parsed.url()) : "";
}

void apply_remembered_zoom(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                           const std::string& uri) {
  // A compare window's panes zoom by its layout alone.
  if (is_compare_window(chrome.state, window_label)) return;
  auto scope = scope_of(chrome, window_label);
  if (!scope) return;
  const double level = chrome.state.zoom_levels().level(scope->folder, zoom_key(window_label, uri));
  auto current = chrome.windows.zoom(tab_label);
  if (current && std::fabs(*current - level) > 0.001) (void)chrome.windows.set_zoom(tab_label, level);
  if (tab_label == scope->active) tell_bar(chrome, window_label, level);
}

Result<std::optional<double>> chrome_zoom(Chrome& chrome, const std::string& window_label,
                                          const std::string& action) {
  const int direction = action == "in" ? 1 : action == "out" ? -1 : 0;
  if (action != "in" && action != "out" && action != "reset" && action != "get") return fail("unknown zoom action");
  auto scope = scope_of(chrome, window_label);
  if (!scope) return fail(scope.error());
  if (is_compare_window(chrome.state, window_label)) return std::optional<double>{};
  if (scope->active.empty() || is_home_tab(window_label, scope->active)) return std::optional<double>{};
  auto current = chrome.windows.zoom(scope->active);
  if (!current) return std::optional<double>{};
  if (action == "get") return std::optional<double>{*current};
  const double level = zoom_step(*current, direction);
  const std::string key = zoom_key(window_label, uri_of(chrome, scope->active));
  if (!key.empty() && scope->folder) {
    // The level still holds for this run; only keeping it failed.
    if (Status kept = chrome.state.zoom_levels().remember(scope->folder, key, level); !kept) {
      std::fprintf(stderr, "talvio: could not keep the zoom level: %s\n", kept.error().c_str());
    }
  }
  // Every tab showing the same tool or site follows.
  for (const auto& tab : scope->site_tabs) {
    if (tab == scope->active || zoom_key(window_label, uri_of(chrome, tab)) == key) {
      (void)chrome.windows.set_zoom(tab, level);
    }
  }
  tell_bar(chrome, window_label, level);
  return std::optional<double>{level};
}

}  // namespace talvio::chrome
