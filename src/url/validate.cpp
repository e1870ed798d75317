#include "url/validate.h"

#include <array>
#include <initializer_list>

#include "url/internal.h"

namespace talvio::url {
namespace {

// The UTF-8 encodings of the Unicode White_Space code points.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

std::size_t white_space_prefix(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

std::size_t white_space_suffix(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) {
      return space.size();
    }
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
  return text;
}

namespace {

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Too long to quote whole: the message shows how the text begins.
std::string too_large_message(std::string_view trimmed) {
  constexpr std::size_t kQuoted = 64;
  const std::string beginning = internal::to_valid_utf8(trimmed.substr(0, kQuoted));
  return join({"'", beginning, "\u2026' is not a valid URL (", describe(ParseError::Overflow), ")."});
}

}  // namespace

Result<Url> validate_web_url(std::string_view text) {
  std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty()) return fail("No URL was provided.");
  if (check_input_size(trimmed.size())) return fail(too_large_message(trimmed));

  // Messages quote the text, so it must be valid UTF-8 itself.
  std::string repaired;
  if (!internal::is_valid_utf8(trimmed)) {
    repaired = internal::to_valid_utf8(trimmed);
    trimmed = repaired;
  }
  ParseResult parsed = parse(trimmed);
  if (!parsed.ok()) {
    return fail(join({"'", trimmed, "' is not a valid URL (", describe(parsed.error()), ")."}));
  }
  const std::string& scheme = parsed.url().scheme;
  if (scheme != "http" && scheme != "https") {
    return fail(join({"Refusing to open '", trimmed,
                      "': only http and https links are allowed here, not '", scheme, ":'."}));
  }
  return std::move(parsed).url();
}

Result<std::string> validate_web_url_text(std::string_view text) {
  Result<Url> url = validate_web_url(text);
  if (!url.ok()) return fail(url.error());
  return serialise(url.value());
}

}  // namespace talvio::url
