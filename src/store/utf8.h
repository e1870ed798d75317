// Strict UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace talvio::store {

// The offset of the first byte that starts an invalid sequence, or nullopt.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

}  // namespace talvio::store
