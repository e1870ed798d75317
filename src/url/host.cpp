// Host parsing and serialising.
#include "url/host.h"

#include <array>

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url {
namespace {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet forbidden_host_code_points() {
  ByteSet set{};
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Forbidden host code points, C0 controls, "%" and DELETE.
constexpr ByteSet forbidden_domain_code_points() {
  ByteSet set = forbidden_host_code_points();
  for (int b = 0; b <= 0x1F; ++b) set[b] = true;
  set['%'] = true;
  set[0x7F] = true;
  return set;
}

constexpr ByteSet kForbiddenHost = forbidden_host_code_points();
constexpr ByteSet kForbiddenDomain = forbidden_domain_code_points();

bool contains_any(std::string_view text, const ByteSet& set) {
  for (char c : text) {
    if (set[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

// opaque-host parser
HostResult parse_opaque_host(std::string_view input) {
  if (contains_any(input, kForbiddenHost)) return ParseError::InvalidDomainCharacter;
  OpaqueHost host;
  append_percent_encoded(host.text, input, PercentEncodeSet::C0Control);
  return host;
}

HostResult parse_ipv6_host(std::string_view input) {
  const auto pieces = internal::parse_ipv6(input);
  if (!pieces) return ParseError::InvalidIpv6Address;
  return Ipv6Address{*pieces};
}

}  // namespace

// host parser
HostResult parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return ParseError::InvalidIpv6Address;
    return parse_ipv6_host(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);

  // UTF-8 decode without BOM of the percent-decoded input.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (!internal::is_valid_utf8(decoded)) decoded = internal::to_valid_utf8(decoded);
    domain = decoded;
  }

  std::optional<std::string> ascii_domain = internal::domain_to_ascii(domain);
  if (!ascii_domain) return ParseError::InvalidInternationalDomainName;
  if (contains_any(*ascii_domain, kForbiddenDomain)) return ParseError::InvalidDomainCharacter;
  if (internal::ends_in_a_number(*ascii_domain)) {
    const auto ipv4 = internal::parse_ipv4(*ascii_domain);
    if (!ipv4) return ParseError::InvalidIpv4Address;
    return Ipv4Address{*ipv4};
  }
  return Domain{std::move(*ascii_domain)};
}

// host serializer
void append_serialised_host(std::string& out, const Host& host) {
  struct Visitor {
    std::string& out;
    void operator()(const Domain& domain) const { out += domain.ascii; }
    void operator()(const Ipv4Address& address) const { internal::append_ipv4(out, address.value); }
    void operator()(const Ipv6Address& address) const {
      out.push_back('[');
      internal::append_ipv6(out, address.pieces);
      out.push_back(']');
    }
    void operator()(const OpaqueHost& opaque) const { out += opaque.text; }
    void operator()(const EmptyHost&) const {}
  };
  std::visit(Visitor{out}, host);
}

std::string serialise_host(const Host& host) {
  std::string out;
  append_serialised_host(out, host);
  return out;
}

}  // namespace talvio::url
