// fetch_icon: a tile's icon fetched by the program rather than by the page,
// so that no cookie or referrer of the person's goes with the request, and
// handed to the page as a data: address it can show and keep.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/window_system.h"
#include "shell/commands.h"

namespace talvio::shell {

// The most an icon may weigh; a bigger answer is no icon.
inline constexpr std::size_t kMaxIconBytes = 64 * 1024;

// Where the program fetches an icon from: a site's own /favicon.ico (http or
// https, no query, no credentials) or the favicon service. Anything else is
// refused, so the command cannot be made to fetch an arbitrary page.
Result<std::string> icon_address(std::string_view text);

// An icon's fetch follows at most this many redirects.
inline constexpr int kMaxIconRedirects = 5;

// Where an icon fetch for `link` (an icon_address) may be redirected: the
// normalised target, or why not. Only to http or https without credentials,
// and then either within the link's own origin (or its https upgrade on the
// same host), or to another origin named by a public domain name or a public
// IP address: a site may not point the program at another port of the
// person's computer or at an address of their network, where a request of
// ours would reach what the site itself cannot. (A public name that resolves
// to a private address is not caught here; that would take the address
// actually connected to.)
Result<std::string> icon_redirect(std::string_view link, std::string_view target);

// "data:<type>;base64,<bytes>" for an answer that is an image: the server
// must have called it image/*, and the bytes must be one of the image
// formats a tile shows (PNG, ICO, GIF, JPEG, WebP, BMP; SVG only when served
// as image/svg+xml). The type written is the one the bytes show.
Result<std::string> image_data_url(const platform::FetchedImage& image);

std::vector<Command> icon_commands();

}  // namespace talvio::shell
