// IPv6 addresses in hosts: the IPv6 parser and serialiser.
#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url::internal {
namespace {

int hex_digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return ascii_lower(c) - 'a' + 10;
}

// Holds the state of a single parse. parse() advances pointer_ and fills address_ without
// resetting them, so each address needs a fresh reader, as parse_ipv6 makes.
class Ipv6Reader {
 public:
  explicit Ipv6Reader(std::string_view input) : input_(input) {}

  // Follows the IPv6 parser step by step; pointer_ may run to the end (EOF).
  std::optional<std::array<std::uint16_t, 8>> parse() {
    // A leading colon is valid only as half of "::". Piece 0 then stays zero and compress_ marks
    // the index where the pieces after the gap begin.
    if (c() == ':') {
      if (!remaining_starts_with(':')) return std::nullopt;
      pointer_ += 2;
      ++piece_index_;
      compress_ = piece_index_;
    }
    while (!at_eof()) {
      if (piece_index_ == 8) return std::nullopt;
      if (c() == ':') {
        // A second "::" fails, since the length of each gap could not be told.
        if (compress_) return std::nullopt;
        ++pointer_;
        ++piece_index_;
        compress_ = piece_index_;
        continue;
      }
      int value = 0, length = 0;
      // Four hex digits at most keep value within 16 bits; a fifth digit is neither ":" nor the
      // end and so fails below.
      while (length < 4 && !at_eof() && is_ascii_hex_digit(c())) {
        value = value * 0x10 + hex_digit_value(c());
        ++pointer_;
        ++length;
      }
      if (c() == '.') {
        if (length == 0) return std::nullopt;
        // The digits were read as hexadecimal, so step back and read them again as decimal. The
        // tail fills two pieces, hence the index limit of 6.
        pointer_ -= length;
        if (piece_index_ > 6) return std::nullopt;
        if (!parse_embedded_ipv4()) return std::nullopt;
        break;
      }
      if (c() == ':') {
        ++pointer_;
        // A single trailing colon fails. "1::" passes because its second colon is still unread
        // here and the next round takes it as the gap.
        if (at_eof()) return std::nullopt;
      } else if (!at_eof()) {
        return std::nullopt;
      }
      address_[piece_index_] = static_cast<std::uint16_t>(value);
      ++piece_index_;
    }
    if (compress_) {
      move_compressed_pieces();
    } else if (piece_index_ != 8) {
      return std::nullopt;
    }
    return address_;
  }

 private:
  bool at_eof() const { return pointer_ >= input_.size(); }
  // Reads as '\0' at the end, which matches no colon, dot or digit, so callers may test it without
  // a bounds check.
  char c() const { return at_eof() ? '\0' : input_[pointer_]; }
  bool remaining_starts_with(char expected) const {
    return pointer_ + 1 < input_.size() && input_[pointer_ + 1] == expected;
  }

  // The dotted IPv4 tail of an address such as "::ffff:192.0.2.1".
  bool parse_embedded_ipv4() {
    int numbers_seen = 0;
    while (!at_eof()) {
      int ipv4_piece = -1;
      if (numbers_seen > 0) {
        if (c() == '.' && numbers_seen < 4) {
          ++pointer_;
        } else {
          return false;
        }
      }
      if (at_eof() || !is_ascii_digit(c())) return false;
      while (!at_eof() && is_ascii_digit(c())) {
        const int number = c() - '0';
        // -1 means no digit yet. A piece that is already 0 can't take another digit, so "01" fails
        // while "0" passes.
        if (ipv4_piece == -1) {
          ipv4_piece = number;
        } else if (ipv4_piece == 0) {
          return false;
        } else {
          ipv4_piece = ipv4_piece * 10 + number;
        }
        if (ipv4_piece > 255) return false;
        ++pointer_;
      }
      // Two decimal numbers share one piece, high byte first: "192.0" becomes 192 * 256 + 0 =
      // 0xC000.
      address_[piece_index_] = static_cast<std::uint16_t>(address_[piece_index_] * 0x100 + ipv4_piece);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++piece_index_;
    }
    return numbers_seen == 4;
  }

  void move_compressed_pieces() {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2" compress_ is 2 and piece_index_ is 3, so one swap exchanges pieces 7 and 2.
    int swaps = piece_index_ - *compress_;
    int index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(address_[index], address_[*compress_ + swaps - 1]);
      --index;
      --swaps;
    }
  }

  std::string_view input_;
  std::size_t pointer_ = 0;
  std::array<std::uint16_t, 8> address_{};
  int piece_index_ = 0;
  std::optional<int> compress_;
};

// The first longest run of two or more zero pieces, compressed to "::".
std::pair<int, int> longest_zero_run(const std::array<std::uint16_t, 8>& pieces) {
  // Starting at length 1 keeps a single zero piece from being compressed, and the strict
  // comparison below keeps the first of equal runs. With no run the start is -1, which matches no
  // index in append_ipv6.
  int best_start = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int end = i;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - i > best_length) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }
  return {best_start, best_length};
}

}  // namespace

// IPv6 parser
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  return Ipv6Reader(input).parse();
}

// IPv6 serialiser (without the brackets)
void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& pieces) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto [compress, length] = longest_zero_run(pieces);
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // A piece before the run has already written its own colon, so one more completes "::"; at
      // index 0 both are needed.
      out += i == 0 ? "::" : ":";
      i += length - 1;  // skip the rest of the zero run
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (pieces[i] >> shift) & 0xF;
      // Skips leading zeros but keeps the last digit, so a zero piece prints as "0".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out.push_back(kHex[digit]);
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace talvio::url::internal
