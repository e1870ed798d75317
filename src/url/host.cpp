// Host parsing and serialising.
#include "url/host.h"

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url {
namespace {

bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// opaque-host parser
HostResult parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return ParseError::InvalidDomainCharacter;
  }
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
  for (char c : *ascii_domain) {
    if (is_forbidden_domain_code_point(c)) return ParseError::InvalidDomainCharacter;
  }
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
