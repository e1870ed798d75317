// Percent-encode sets and the encoding and decoding of bytes with them.
#pragma once

#include <string>
#include <string_view>

namespace talvio::url {

// Each set contains the one before it, plus a few more code points.
enum class PercentEncodeSet {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
  FormUrlencoded,
};

// Whether the byte must be encoded; every non-ASCII byte is in every set,
// so encoding UTF-8 byte by byte is the same as encoding code points.
bool in_encode_set(PercentEncodeSet set, unsigned char byte);

// Appends "%XX" (upper-case hex) for the byte.
void append_percent_encoded_byte(std::string& out, unsigned char byte);

// UTF-8 percent-encode: appends text with every byte of the set encoded.
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set);

std::string percent_decode(std::string_view text);

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace talvio::url
