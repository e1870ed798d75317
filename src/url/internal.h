// Pieces shared by the parser's files; not part of the module's interface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvio::url::internal {

// Input preparation: valid UTF-8, no leading or trailing C0 control or space,
// no ASCII tab or newline. text points into storage or into the caller's input.
struct PreparedInput {
  std::string storage;
  std::string_view text;
};
void prepare_input(std::string_view input, PreparedInput& prepared);

bool is_valid_utf8(std::string_view text);
// UTF-8 decode with replacement, re-encoded: each invalid sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view text);

// IPv4 and IPv6 parsers; nullopt when the text is not such an address.
bool ends_in_a_number(std::string_view input);
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
void append_ipv4(std::string& out, std::uint32_t address);
void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& pieces);

// Domain to ASCII (UTS #46 with the URL Standard's flags); nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace talvio::url::internal
