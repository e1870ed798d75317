// Domain to ASCII: UTS #46 processing through ICU, with the flags the URL
// Standard asks for. The Bidi rule is applied here, per label: ICU's own
// CheckBidi holds every label of a domain with right-to-left text to it, so it
// refuses "1.\u064A", which the current UTS #46 accepts.
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url::internal {
namespace {

// CheckJoiners and non-transitional processing; no STD3 rules. CheckBidi is
// done below. CheckHyphens and VerifyDnsLength are off, so their errors are
// not failures.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One converter for the process; ICU's UTS #46 object is immutable and may be
// used from several threads at once.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
}

// The Bidi rule (RFC 5893, section 2) for one label.
bool satisfies_bidi_rule(const std::vector<UCharDirection>& label) {
  auto in = [](UCharDirection d, std::initializer_list<UCharDirection> set) {
    return std::find(set.begin(), set.end(), d) != set.end();
  };
  // 1. The first character is L (a left-to-right label), or R or AL (right-to-left).
  const UCharDirection first = label.front();
  if (!in(first, {U_LEFT_TO_RIGHT, U_RIGHT_TO_LEFT, U_RIGHT_TO_LEFT_ARABIC})) return false;
  const bool rtl = first != U_LEFT_TO_RIGHT;
  // The last character that is not a non-spacing mark.
  auto last = std::find_if(label.rbegin(), label.rend(), [](UCharDirection d) { return d != U_DIR_NON_SPACING_MARK; });
  const UCharDirection end = last == label.rend() ? first : *last;
  bool has_en = false, has_an = false;
  for (UCharDirection d : label) {
    has_en |= d == U_EUROPEAN_NUMBER;
    has_an |= d == U_ARABIC_NUMBER;
    const bool common = in(d, {U_EUROPEAN_NUMBER, U_EUROPEAN_NUMBER_SEPARATOR, U_COMMON_NUMBER_SEPARATOR,
                               U_EUROPEAN_NUMBER_TERMINATOR, U_OTHER_NEUTRAL, U_BOUNDARY_NEUTRAL,
                               U_DIR_NON_SPACING_MARK});
    // 2. and 5. The characters a label of its direction may hold.
    if (rtl && !common && !in(d, {U_RIGHT_TO_LEFT, U_RIGHT_TO_LEFT_ARABIC, U_ARABIC_NUMBER})) return false;
    if (!rtl && !common && d != U_LEFT_TO_RIGHT) return false;
  }
  // 3. and 6. How it ends; 4. never both kinds of digits right to left.
  if (rtl) return in(end, {U_RIGHT_TO_LEFT, U_RIGHT_TO_LEFT_ARABIC, U_EUROPEAN_NUMBER, U_ARABIC_NUMBER}) &&
                  !(has_en && has_an);
  return in(end, {U_LEFT_TO_RIGHT, U_EUROPEAN_NUMBER});
}

// The directions of a UTF-8 label's characters.
std::vector<UCharDirection> directions(std::string_view label) {
  std::vector<UCharDirection> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(label.data());
  const auto length = static_cast<int32_t>(label.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U_OTHER_NEUTRAL : u_charDirection(c));
  }
  return out;
}

// CheckBidi, per label: each label that holds right-to-left text (R, AL or
// AN) satisfies the Bidi rule. `ascii` is a domain ToASCII accepted; its
// Punycode labels are read in their Unicode form.
bool labels_pass_bidi_check(const UIDNA* idna, const std::string& ascii) {
  std::string unicode(ascii.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<int32_t>(ascii.size()),
                                                 unicode.data(), static_cast<int32_t>(unicode.size()), &info, &status);
  if (U_FAILURE(status)) return false;
  unicode.resize(static_cast<std::size_t>(length));
  std::string_view rest = unicode;
  for (;;) {
    const std::size_t dot = rest.find('.');
    const auto label = directions(rest.substr(0, dot));
    const bool right_to_left = std::any_of(label.begin(), label.end(), [](UCharDirection d) {
      return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER;
    });
    if (right_to_left && !satisfies_bidi_rule(label)) return false;
    if (dot == std::string_view::npos) return true;
    rest.remove_prefix(dot + 1);
  }
}

bool label_starts_with_xn(std::string_view domain, std::size_t label_start) {
  return domain.size() - label_start >= 4 && ascii_lower(domain[label_start]) == 'x' &&
         ascii_lower(domain[label_start + 1]) == 'n' && domain[label_start + 2] == '-' &&
         domain[label_start + 3] == '-';
}

// ASCII without any "xn--" label needs no UTS #46 processing: lower-casing
// is all it would do.
bool is_plain_ascii_domain(std::string_view domain) {
  bool label_start = true;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return false;
    if (label_start && label_starts_with_xn(domain, i)) return false;
    label_start = domain[i] == '.';
  }
  return true;
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return std::nullopt;
  }
  std::string result(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               result.data(), static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      result.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    result.resize(static_cast<std::size_t>(length));
    if (!labels_pass_bidi_check(idna, result)) return std::nullopt;
    return result;
  }
  return std::nullopt;
}

}  // namespace

// domain to ASCII (not strict)
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> result;
  if (is_plain_ascii_domain(domain)) {
    result.emplace(domain);
    for (char& c : *result) c = ascii_lower(c);
  } else {
    result = uts46_to_ascii(domain);
  }
  if (!result || result->empty()) return std::nullopt;
  return result;
}

}  // namespace talvio::url::internal
