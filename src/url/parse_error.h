// Why a URL could not be parsed; each kind has one fixed description.
#pragma once

#include <string_view>

namespace talvio::url {

enum class ParseError {
  EmptyHost,
  InvalidInternationalDomainName,
  InvalidPort,
  InvalidIpv4Address,
  InvalidIpv6Address,
  InvalidDomainCharacter,
  RelativeUrlWithoutBase,
  RelativeUrlWithCannotBeABaseBase,
  Overflow,
};

std::string_view describe(ParseError error);

}  // namespace talvio::url
