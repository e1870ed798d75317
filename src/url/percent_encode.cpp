#include "url/percent_encode.h"

#include <array>
#include <cstdint>

namespace talvio::url {
namespace {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet with(ByteSet set, std::string_view extra) {
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr ByteSet c0_control_set() {
  ByteSet set{};
  for (int b = 0; b < 256; ++b) set[b] = b < 0x20 || b > 0x7E;
  return set;
}

constexpr ByteSet kC0Control = c0_control_set();
constexpr ByteSet kFragment = with(kC0Control, " \"<>`");
constexpr ByteSet kQuery = with(kC0Control, " \"#<>");
constexpr ByteSet kSpecialQuery = with(kQuery, "'");
constexpr ByteSet kPath = with(kQuery, "?^`{}");
constexpr ByteSet kUserinfo = with(kPath, "/:;=@[\\]|");
constexpr ByteSet kComponent = with(kUserinfo, "$%&+,");
constexpr ByteSet kFormUrlencoded = with(kComponent, "!'()~");

constexpr const ByteSet& table(PercentEncodeSet set) {
  switch (set) {
    case PercentEncodeSet::C0Control: return kC0Control;
    case PercentEncodeSet::Fragment: return kFragment;
    case PercentEncodeSet::Query: return kQuery;
    case PercentEncodeSet::SpecialQuery: return kSpecialQuery;
    case PercentEncodeSet::Path: return kPath;
    case PercentEncodeSet::Userinfo: return kUserinfo;
    case PercentEncodeSet::Component: return kComponent;
    case PercentEncodeSet::FormUrlencoded: return kFormUrlencoded;
  }
  return kFormUrlencoded;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(PercentEncodeSet set, unsigned char byte) { return table(set)[byte]; }

void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set) {
  const ByteSet& encode = table(set);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!encode[byte]) continue;
    out.append(text.data() + run_start, i - run_start);
    append_percent_encoded_byte(out, byte);
    run_start = i + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
}

// Percent-decode: "%" followed by two hex digits becomes that byte; any other
// "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace talvio::url
