// Domain to ASCII: UTS #46 processing through ICU, with the flags the URL
// Standard asks for.
#include <unicode/uidna.h>

#include <memory>

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url::internal {
namespace {

// CheckBidi, CheckJoiners and non-transitional processing; no STD3 rules.
// CheckHyphens and VerifyDnsLength are off, so their errors are not failures.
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
    UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                        UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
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
