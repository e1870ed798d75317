// open_browser: every address opened from a page becomes a new site tab of
// the one shared browser window.
#include "chrome/chrome.h"
#include "url/validate.h"

namespace talvio::chrome {

inline constexpr const char* kBrowserLabel = "browser";

Status open_browser(Chrome& chrome, const std::string& url) {
  auto checked = url::validate_web_url_text(url);
  if (!checked) return fail(checked.error());
  // Two requests at once: the second waits and then finds the first's window.
  auto construction = chrome.state.serialise_construction(kBrowserLabel);
  if (chrome.windows.window_exists(kBrowserLabel)) {
    auto tab = chrome_add_tab(chrome, kBrowserLabel, "site", *checked);
    bring_to_front(chrome.windows, kBrowserLabel);
    if (!tab) return fail(tab.error());
    return {};
  }
  if (auto status = chrome_open_window(chrome, kBrowserLabel, "Talvio", *checked, std::nullopt); !status) {
    return status;
  }
  bring_to_front(chrome.windows, kBrowserLabel);
  return {};
}

Status open_browser_home(Chrome& chrome) {
  auto construction = chrome.state.serialise_construction(kBrowserLabel);
  if (chrome.windows.window_exists(kBrowserLabel)) {
    auto tab = chrome_add_tab(chrome, kBrowserLabel, "home", std::nullopt);
    bring_to_front(chrome.windows, kBrowserLabel);
    if (!tab) return fail(tab.error());
    return {};
  }
  if (auto status = chrome_open_home_window(chrome, kBrowserLabel, "Talvio"); !status) return status;
  bring_to_front(chrome.windows, kBrowserLabel);
  return {};
}

}  // namespace talvio::chrome
