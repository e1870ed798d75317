// Pages that a site tab's page opens with a click (sign-in pop-ups): each
// becomes a new active site tab of the same window whose page keeps its
// opener, and whose window.close() closes the tab and brings the opener's tab
// back to the front.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

struct Chrome;

// True for the address of a page opened empty, which its opener fills in.
bool is_blank_page(const std::string& address);

// Registers a site tab of window w for a page the engine opens itself: takes
// its number and records it, and gives the options of its view, which the
// engine makes. Fails like chrome_add_tab; an empty or about:blank address is
// taken too.
Result<platform::WebViewOptions> chrome_reserve_opened_tab(Chrome& chrome, const std::string& window_label,
                                                          const std::string& address);

// The pop-up handler of site tab `opener_label` of window `window_label`. A
// request without a click, beyond the page's few a second, with an address
// that is neither http, https nor blank, or into a full window opens nothing.
std::function<std::optional<platform::WebViewOptions>(const platform::PopupRequest&)> popup_handler(
    Chrome chrome, std::string window_label, std::string opener_label);

}  // namespace talvio::chrome
