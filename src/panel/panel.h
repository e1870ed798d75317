// The panel: one small frameless, always-on-top window (label "panel") that
// drops down under the button that asked for it and shows Notes, the
// currency converter or the window list of the panel page. Made on first
// use, then only moved, resized, shown and hidden.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "panel/panel_geometry.h"
#include "panel/panel_state.h"
#include "platform/window_system.h"

namespace talvio::panel {

inline constexpr const char* kPanelLabel = "panel";  // the window and its one web view
inline constexpr const char* kPanelTitle = "Talvio panel";
inline constexpr const char* kPanelPage = "panel.html";
inline constexpr const char* kUnknownKind = "open_panel: unknown panel kind";
inline constexpr const char* kUnknownAnchor = "open_panel: unknown anchor";
inline constexpr const char* kCouldNotOpen = "Could not open the panel: ";

// A blur-hidden panel is not reopened for the same kind within this time:
// the click that hid it was meant to close it.
inline constexpr std::uint64_t kSwallowReopenMs = 350;
// A focus loss is judged only after it has had this long to come back.
inline constexpr std::chrono::milliseconds kFocusSettle{200};
// A panel shown this recently does not hide for a focus loss.
inline constexpr std::uint64_t kShowGuardMs = 400;

// What the operations work on: the window system and the panel state.
struct Panel {
  platform::WindowSystem& windows;
  PanelState& state;
};

// Opens (or moves, resizes and switches) the panel for a page of window
// `caller`, or closes it when the same caller asks for the kind it shows.
Status open_panel(Panel panel, const std::string& caller, const std::string& kind, const std::string& anchor);

enum class HideReason { Closed, Blur };
// Hides a visible panel, telling its page first. Hiding a hidden panel does
// nothing at all.
void hide_panel(Panel panel, HideReason reason);

// The command close_panel.
inline void close_panel(Panel panel) { hide_panel(panel, HideReason::Closed); }

// The focus watcher's judgement after a focus loss (runs on its own thread).
void watch_focus_loss(Panel panel);

// A window label reduced to ASCII letters, digits, "-" and "_".
std::string filter_label(std::string_view label);

// The panel page's address for a kind and opener.
std::string panel_page(Kind kind, std::string_view opener);

}  // namespace talvio::panel
