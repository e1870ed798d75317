// The user agent each window-system backend gives websites: the one setting
// per backend. Local pages always keep the engine's own agent.
//
// A website checks the agent against what the engine really is (its
// navigator.platform and navigator.vendor, its features) and the engine
// carries fixes for sites that misjudge its standard agent. So each backend
// sends its engine's standard agent, with the application's name and version
// appended the engine's usual way, unless it really is the engine a fixed
// string names.
#pragma once

#include <string_view>

namespace talvio::platform {

struct SiteAgent {
  enum class Kind {
    EngineWithApplication,  // the engine's standard agent + " <name>/<version>"
    Fixed,                  // exactly `fixed`
  };
  Kind kind = Kind::EngineWithApplication;
  std::string_view fixed;
};

// GTK + WebKitGTK: WebKit's standard agent for this system, which agrees
// with the "Linux x86_64" platform and the "Apple Computer, Inc." vendor the
// engine reports, and which its site-specific quirks are written for.
inline constexpr SiteAgent kGtkSiteAgent{SiteAgent::Kind::EngineWithApplication, {}};

// Windows + WebView2 (a backend still to come): that engine is Chromium on
// Windows, so this string describes it truly.
inline constexpr SiteAgent kWindowsSiteAgent{
    SiteAgent::Kind::Fixed,
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/128.0.0.0 Safari/537.36 Edg/128.0.0.0"};

}  // namespace talvio::platform
