// Links and addresses dropped on our own pages from outside them. The page
// itself never goes to them (local views stay on the local origin); instead
// a drop on a top bar or a home tab opens a new site tab of that window, a
// drop on the dashboard opens the address as the dashboard opens any address,
// and anything else (a file, a drop on the panel) is refused.
#pragma once

#include <string>

#include "chrome/chrome_state.h"
#include "platform/window_system.h"

namespace talvio::shell {

struct DropPlan {
  enum class Kind { Refuse, NewSiteTab, OpenInBrowser };
  Kind kind = Kind::Refuse;
  std::string window_label;  // NewSiteTab: the window that gets the tab
  std::string address;       // the checked http or https address
  std::string refusal;       // Refuse: why, for the log
};

// What a drop opens: the first URI of the list (or the first line of the
// text when no list came), checked as a web address.
DropPlan plan_drop(const platform::DroppedItems& drop);

// The window system's drop handler: plans on the main loop, opens on the
// chrome state's worker.
platform::DropHandler drop_handler(chrome::Chrome chrome);

}  // namespace talvio::shell
