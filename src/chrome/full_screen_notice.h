// The notice a page's own full screen brings, as browsers show it: whose
// page fills the screen and how to leave. A page can draw anything, a copy
// of the top bar with another site's address included, so the program says
// it itself on every entry, above the page where no page can draw.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "chrome/chrome_state.h"
#include "platform/window_system.h"

namespace talvio::chrome {

inline constexpr const char* kFullScreenExitHint = "Press Esc to exit full screen";
inline constexpr std::chrono::milliseconds kFullScreenNoticeTime{4000};
// Longer hosts keep their end, where the site's own name is.
inline constexpr std::size_t kMaxNoticeOriginCharacters = 64;

// The origin of `committed_uri` as the notice names it: host and port, the
// scheme left out for http and https; "" when the page has no such origin
// (about:blank, data:, file:).
std::string notice_origin(const std::string& committed_uri);
// What the notice says for a page that last committed to `committed_uri`.
platform::WindowNotice full_screen_notice(const std::string& committed_uri);

// Shows the notice over window w for its tab's page, named by the page the
// tab last committed to; takes it away again.
void show_full_screen_notice(Chrome& chrome, const std::string& window_label, const std::string& tab_label);
void hide_full_screen_notice(Chrome& chrome, const std::string& window_label);

}  // namespace talvio::chrome
