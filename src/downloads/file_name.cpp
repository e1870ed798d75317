#include "downloads/file_name.h"

#include <cctype>
#include <cstdint>

namespace talvio::downloads {
namespace {

constexpr size_t kMaxExtensionBytes = 16;

// Decodes one UTF-8 sequence at `at`; returns its length, 0 when invalid.
size_t utf8_sequence(std::string_view text, size_t at, uint32_t& code_point) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return 0;  // overlong or out of range
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;            // surrogate halves
  return length;
}

bool is_control(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Characters that reorder or hide text, which would let "exe.txt" show as
// something else in a file manager.
bool is_invisible_format(uint32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

bool is_separator(uint32_t c) { return c == '/' || c == '\\'; }

// Drops what cannot be in a file name and turns separators into "_".
std::string clean_characters(std::string_view suggested) {
  std::string out;
  out.reserve(suggested.size());
  for (size_t at = 0; at < suggested.size();) {
    uint32_t c = 0;
    size_t length = utf8_sequence(suggested, at, c);
    if (length == 0) {
      at += 1;  // a stray byte: dropped
      continue;
    }
    if (is_separator(c)) {
      out += '_';
    } else if (!is_control(c) && !is_invisible_format(c)) {
      out.append(suggested.substr(at, length));
    }
    at += length;
  }
  return out;
}

// No leading dots or spaces (hidden files, "..") and no trailing ones.
std::string trim_dots_and_spaces(const std::string& name) {
  size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return {};
  size_t last = name.find_last_not_of(". ");
  return name.substr(first, last - first + 1);
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// character boundary (text is valid UTF-8 here).
std::string_view cut_utf8(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string limit_length(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  NameParts parts = split_extension(name);
  if (parts.extension.size() > kMaxExtensionBytes) parts = {name, ""};
  std::string stem(cut_utf8(parts.stem, kMaxNameBytes - parts.extension.size()));
  return trim_dots_and_spaces(stem + parts.extension);
}

}  // namespace

NameParts split_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {std::string(name), ""};
  // Only letters and digits make an extension: "v1.2-beta" has none.
  for (char c : name.substr(dot + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return {std::string(name), ""};
  }
  size_t start = dot;
  // A compressed tarball keeps both parts: "x (1).tar.gz".
  if (start >= 5 && name.substr(start - 4, 4) == ".tar") start -= 4;
  if (start == 0) start = dot;
  return {std::string(name.substr(0, start)), std::string(name.substr(start))};
}

std::string safe_file_name(std::string_view suggested) {
  std::string name = limit_length(trim_dots_and_spaces(clean_characters(suggested)));
  return name.empty() ? kFallbackName : name;
}

std::string unique_file_name(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  NameParts parts = split_extension(name);
  for (unsigned n = 1;; ++n) {
    std::string candidate = parts.stem + " (" + std::to_string(n) + ")" + parts.extension;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace talvio::downloads
