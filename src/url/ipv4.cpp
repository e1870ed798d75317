// IPv4 addresses in hosts: the IPv4 parser, its number parser, the "ends in
// a number" checker, and the IPv4 serialiser.
#include <vector>

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url::internal {
namespace {

// Large enough to mark any value over 2^32 without overflowing.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

bool is_radix_digit(char c, int radix) {
  if (radix == 16) return is_ascii_hex_digit(c);
  if (radix == 8) return c >= '0' && c <= '7';
  return is_ascii_digit(c);
}

// Only meaningful for characters is_radix_digit has accepted; "F" and "f" both give 15.
int digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return ascii_lower(c) - 'a' + 10;
}

// IPv4 number parser: decimal, "0x" hexadecimal or "0" octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // The size test leaves a lone "0" to the decimal branch, where it reads as zero.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" has nothing left here and counts as zero rather than as a failure.
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : input) {
    if (!is_radix_digit(c, radix)) return std::nullopt;
    value = value * radix + digit_value(c);
    // Clamping after each digit bounds the next step by 2^40 * 16 + 15, so the value can't wrap
    // however long the input is. A clamped value still exceeds the largest limit in parse_ipv4,
    // 2^32.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

// Returns at least one part, even for empty input, so parse_ipv4 may call back() unchecked. "1..2"
// gives "1", "" and "2"; the parts are views into input.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

// ends in a number checker
bool ends_in_a_number(std::string_view input) {
  // Drops one trailing dot only: "a.1." is judged by "1", but "1.." by an empty label, which gives
  // false.
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    // Digits alone are enough, even where the number parser would refuse them: "09" is bad octal
    // but still returns true here.
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  // Otherwise only "0x" followed by hex digits parses as a number.
  return parse_ipv4_number(last).has_value();
}

// IPv4 parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills every byte the earlier parts leave free. "1.2.3" has three parts, so the
  // limit is 2^16 and the result is 0x01020003, that is 1.2.0.3.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    ipv4 += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(ipv4);
}

// IPv4 serialiser
void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
}

}  // namespace talvio::url::internal
