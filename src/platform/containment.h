// Where a web view may go, decided without the engine: our local pages stay
// on the local origin, and websites never reach it.
#pragma once

#include <string_view>

namespace talvio::platform {

// Local views carry the bridge; site views show websites.
enum class ViewKind { Local, Site };

// How a navigation came about: asked for (a link, a script, a typed address,
// a form), or a server's redirect of one.
enum class NavigationCause { Request, Redirect };

// Whether a view of `kind` may load `target` (an absolute address as the
// engine reports it) in any of its frames. A local view goes nowhere but
// talvio://localhost/: a website shown there would sit next to the bridge. A
// site view goes anywhere the engine allows except our local scheme, and a
// server may redirect it only to another web address: a redirect elsewhere
// (javascript:, file:, data:, …) is never what a site can ask for by itself.
bool may_navigate(ViewKind kind, std::string_view target, NavigationCause cause = NavigationCause::Request);

// True when `uri`'s scheme is the local scheme, in any letter case.
bool has_local_scheme(std::string_view uri);

// True when `uri`'s scheme is http or https, in any letter case.
bool is_web_address(std::string_view uri);

}  // namespace talvio::platform
