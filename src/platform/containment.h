// Where a web view may go, decided without the engine: our local pages stay
// on the local origin, and websites never reach it.
#pragma once

#include <string_view>

namespace talvio::platform {

// Local views carry the bridge; site views show websites.
enum class ViewKind { Local, Site };

// Whether a view of `kind` may load `target` (an absolute address as the
// engine reports it) in any of its frames. A local view goes nowhere but
// talvio://localhost/: a website shown there would sit next to the bridge. A
// site view goes anywhere the engine allows except our local scheme.
bool may_navigate(ViewKind kind, std::string_view target);

// True when `uri`'s scheme is the local scheme, in any letter case.
bool has_local_scheme(std::string_view uri);

}  // namespace talvio::platform
