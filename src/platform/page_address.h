// Which address the person is shown for a view, decided without the engine.
#pragma once

#include <string_view>

namespace talvio::platform {

// Whether the engine's address may stand for the page already committed:
// only a move the page can make within itself (pushState, replaceState, a
// fragment), and those never leave the page's origin. Anything else is a
// load that has not committed, whose address is not the page's.
bool moves_within_page(std::string_view committed, std::string_view next);

}  // namespace talvio::platform
