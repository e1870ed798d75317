// The hosts a game window may open. The dashboard's games settings name the
// same three; a page test compares the two lists.
#pragma once

#include <array>
#include <string_view>

namespace talvio::windows {

inline constexpr std::string_view kGamePixPlayHost = "play.gamepix.com";
inline constexpr std::string_view kGameArterWebHost = "www.gamearter.com";
// The product website, whose /play/ page shows a GameMonetize game.
inline constexpr std::string_view kGamePlayerHost = "talvio.app";

inline constexpr std::array<std::string_view, 3> kGameHosts = {kGamePixPlayHost, kGameArterWebHost,
                                                              kGamePlayerHost};

}  // namespace talvio::windows
