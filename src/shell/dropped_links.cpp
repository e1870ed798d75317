#include "shell/dropped_links.h"

#include <cstdio>

#include "chrome/chrome.h"
#include "shell/config.h"
#include "url/validate.h"

namespace talvio::shell {
namespace {

// The text a drop offers as its address: its first URI, else its first line.
std::string offered_address(const platform::DroppedItems& drop) {
  if (!drop.uris.empty()) return drop.uris.front();
  return drop.text.substr(0, drop.text.find_first_of("\r\n"));
}

DropPlan refuse(std::string why) { return {DropPlan::Kind::Refuse, {}, {}, std::move(why)}; }

}  // namespace

DropPlan plan_drop(const platform::DroppedItems& drop) {
  const std::string& view = drop.view_label;
  const std::string& window = drop.window_label;
  const bool bar_or_home = view == window + "-bar" || chrome::is_home_tab(window, view);
  const bool dashboard = view == kMainWindowLabel && window == kMainWindowLabel;
  if (!bar_or_home && !dashboard) return refuse("nothing opens from a drop on " + view);
  auto address = url::validate_web_url_text(offered_address(drop));
  if (!address) return refuse(address.error());
  if (dashboard) return {DropPlan::Kind::OpenInBrowser, {}, std::move(address).value(), {}};
  return {DropPlan::Kind::NewSiteTab, window, std::move(address).value(), {}};
}

platform::DropHandler drop_handler(chrome::Chrome chrome) {
  return [chrome](const platform::DroppedItems& drop) {
    DropPlan plan = plan_drop(drop);
    if (plan.kind == DropPlan::Kind::Refuse) {
      std::fprintf(stderr, "talvio: drop refused: %s\n", plan.refusal.c_str());
      return;
    }
    // Opening waits on the main loop, where this runs: hand it on.
    bool queued = chrome.state.run_later([chrome, plan]() mutable {
      std::string error;
      if (plan.kind == DropPlan::Kind::OpenInBrowser) {
        if (auto opened = chrome::open_browser(chrome, plan.address); !opened) error = opened.error();
      } else if (auto tab = chrome::chrome_add_tab(chrome, plan.window_label, "site", plan.address); !tab) {
        error = tab.error();
      }
      if (!error.empty()) std::fprintf(stderr, "talvio: a dropped address did not open: %s\n", error.c_str());
    });
    if (!queued) std::fprintf(stderr, "talvio: drop refused: too many tabs are being opened\n");
  };
}

}  // namespace talvio::shell
