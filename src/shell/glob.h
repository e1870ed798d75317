// Label patterns: "*" matches any run of characters (also none); every other
// character matches itself, case-sensitively; the whole label must match.
#pragma once

#include <string_view>

namespace talvio::shell {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace talvio::shell
