// A URL's host: a closed set of kinds, and the host parser and serialiser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "url/parse_error.h"

namespace talvio::url {

struct Domain {
  std::string ascii;  // lower-case ASCII, after domain to ASCII
  bool operator==(const Domain&) const = default;
};
struct Ipv4Address {
  std::uint32_t value = 0;
  bool operator==(const Ipv4Address&) const = default;
};
struct Ipv6Address {
  std::array<std::uint16_t, 8> pieces{};
  bool operator==(const Ipv6Address&) const = default;
};
struct OpaqueHost {
  std::string text;  // percent-encoded, for non-special schemes
  bool operator==(const OpaqueHost&) const = default;
};
struct EmptyHost {
  bool operator==(const EmptyHost&) const = default;
};

using Host = std::variant<Domain, Ipv4Address, Ipv6Address, OpaqueHost, EmptyHost>;

// A host, or the reason the text is not one.
class HostResult {
 public:
  // From a Host or from one of its kinds, built in place.
  template <typename Kind, typename = std::enable_if_t<std::is_constructible_v<Host, Kind>>>
  HostResult(Kind host) : data_(std::in_place_index<0>, std::move(host)) {}
  HostResult(ParseError error) : data_(error) {}
  bool ok() const { return data_.index() == 0; }
  Host& host() { return std::get<0>(data_); }
  ParseError error() const { return std::get<1>(data_); }

 private:
  std::variant<Host, ParseError> data_;
};

// Host parsing: input is the host text of a URL (valid UTF-8); is_opaque for
// non-special schemes.
HostResult parse_host(std::string_view input, bool is_opaque);

void append_serialised_host(std::string& out, const Host& host);
std::string serialise_host(const Host& host);

}  // namespace talvio::url
