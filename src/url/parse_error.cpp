/*
 * Maps each kind of parse failure to fixed English text, returned as a view of a string literal
 * that stays valid for the whole program.
 */
#include "url/parse_error.h"

namespace talvio::url {

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::EmptyHost: return "empty host";
    case ParseError::InvalidInternationalDomainName: return "invalid international domain name";
    case ParseError::InvalidPort: return "invalid port number";
    case ParseError::InvalidIpv4Address: return "invalid IPv4 address";
    case ParseError::InvalidIpv6Address: return "invalid IPv6 address";
    case ParseError::InvalidDomainCharacter: return "invalid domain character";
    case ParseError::RelativeUrlWithoutBase: return "relative URL without a base";
    case ParseError::RelativeUrlWithCannotBeABaseBase:
      return "relative URL with a cannot-be-a-base base";
    case ParseError::Overflow: return "URLs more than 4 GB are not supported";
  }
  // Reached only by a value that matches no case. Without a default label, compilers that check
  // enum switches can point out a newly added kind.
  return "invalid URL";
}

}  // namespace talvio::url
