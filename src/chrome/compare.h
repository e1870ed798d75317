// Compare windows: custom-chrome windows whose tabs are panes shown side by
// side, each a different tool's site in that tool's own profile. The top bar
// lies under the panes across the whole window and draws their headers,
// the dividers between them and a still placeholder for a sleeping pane.
#pragma once

#include <string>

#include "chrome/chrome_state.h"
#include "common/ordered_json.h"
#include "common/result.h"

namespace talvio::chrome {

inline constexpr const char* kComparePanesOnly = "A compare window shows only its panes.";

bool is_compare_window(ChromeState& state, const std::string& window_label);

// Builds window w with its top bar and one pane per tool of `setup`, in
// order; refuses like chrome_open_window when w is open.
Status chrome_open_compare_window(Chrome& chrome, const std::string& window_label, const std::string& title,
                                  CompareSetup setup);

// Places the bar across the window and the panes below their headers for
// `size`; the bar hears when the panes moved.
void lay_out_compare(Chrome& chrome, const std::string& window_label, platform::Size size);

// Ctrl+1…4 and a click on a pane's header: keyboard focus to the pane, a
// sleeping pane woken.
Status focus_pane(Chrome& chrome, const std::string& window_label, const std::string& tab_label);

// The divider right of pane `divider` was dragged by `dx` logical pixels.
Status drag_divider(Chrome& chrome, const std::string& window_label, std::size_t divider, int dx);

// The panes as the bar draws them: [{label, toolId, name, origin, x, width,
// asleep, activity, focused, outcome}], the zoom, the window's width (the
// bar's page may be drawn larger: positions are in the window's pixels), the header's top and height, and what was
// left out; null for a window that is not a compare window.
Result<OrderedJson> compare_panes(Chrome& chrome, const std::string& window_label);

// Takes a pane out of the window's setup (its tab is closed by the caller).
std::optional<ComparePane> take_pane(ChromeState& state, const std::string& window_label,
                                     const std::string& tab_label);

// Notes what the last prompt did in a pane, for its header.
void set_pane_outcome(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                      const std::string& outcome);

// The pane that tab w shows, when it is one.
std::optional<ComparePane> pane_of(ChromeState& state, const std::string& window_label, const std::string& tab_label);

// Window w's panes, left to right; none when it is no compare window.
std::vector<ComparePane> panes_of(ChromeState& state, const std::string& window_label);

// The panes' tools and shares, for keeping: {tools: [id…], widths: [share…]}.
Result<nlohmann::json> compare_layout_of(ChromeState& state, const std::string& window_label);

}  // namespace talvio::chrome
