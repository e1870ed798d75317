// Input preparation and UTF-8 repair.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "url/internal.h"
#include "url/url.h"

namespace talvio::url {
namespace internal {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct Utf8Step {
  std::size_t length;  // bytes consumed
  bool valid;
};

// One step of the UTF-8 decoder: a well-formed sequence, or the maximal
// prefix of one that turned out ill-formed (at least one byte).
Utf8Step utf8_step(const unsigned char* p, std::size_t remaining) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t seen = 1; seen <= needed; ++seen) {
    if (seen >= remaining || p[seen] < lower || p[seen] > upper) return {seen, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {needed + 1, true};
}

bool is_c0_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The common case, checked eight bytes at a time: no byte below 0x20 (so no
// tab or newline) and none above 0x7F (so valid UTF-8).
bool is_printable_ascii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (((word - kSpaces) | word) & kHighBits) return false;
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(p + i, text.size() - i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Step step = utf8_step(p + i, text.size() - i);
    if (step.valid) {
      out.append(text.data() + i, step.length);
    } else {
      out.append(kReplacementCharacter);
    }
    i += step.length;
  }
  return out;
}

void prepare_input(std::string_view input, PreparedInput& prepared) {
  // Remove leading and trailing C0 control or space.
  std::size_t begin = 0, end = input.size();
  while (begin < end && is_c0_control_or_space(input[begin])) ++begin;
  while (end > begin && is_c0_control_or_space(input[end - 1])) --end;
  std::string_view trimmed = input.substr(begin, end - begin);

  if (is_printable_ascii(trimmed)) {
    prepared.text = trimmed;
    return;
  }
  const bool valid = is_valid_utf8(trimmed);
  const bool has_tab_or_newline =
      std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return is_tab_or_newline(c); });
  if (valid && !has_tab_or_newline) {
    prepared.text = trimmed;
    return;
  }
  std::string cleaned = valid ? std::string(trimmed) : to_valid_utf8(trimmed);
  // Remove all ASCII tab or newline.
  std::size_t kept = 0;
  for (char c : cleaned) {
    if (!is_tab_or_newline(c)) cleaned[kept++] = c;
  }
  cleaned.resize(kept);
  prepared.storage = std::move(cleaned);
  prepared.text = prepared.storage;
}

}  // namespace internal
}  // namespace talvio::url
