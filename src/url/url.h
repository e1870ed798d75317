// A parsed URL, following the WHATWG URL Standard, and its parser.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "url/host.h"
#include "url/parse_error.h"

namespace talvio::url {

struct Url {
  std::string scheme;  // lower case, without the ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;
  // The list of path segments kept in its serialised form, "/" before each
  // segment: "" is no segment, "/" one empty segment, "/a/b" the segments a
  // and b (a segment never holds "/"). A URL that cannot be a base has an
  // opaque path instead, kept as it is.
  std::string path;
  bool has_opaque_path = false;

  bool has_single_path_segment() const;
  std::string_view first_path_segment() const;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
  bool operator==(const Url&) const = default;
};

// A URL, or the reason the text is not one.
class ParseResult {
 public:
  ParseResult() : data_(std::in_place_index<0>) {}  // an empty URL, to build in place
  ParseResult(Url url) : data_(std::move(url)) {}
  ParseResult(ParseError error) : data_(error) {}
  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  Url& url() & { return std::get<0>(data_); }
  const Url& url() const& { return std::get<0>(data_); }
  Url&& url() && { return std::get<0>(std::move(data_)); }
  ParseError error() const { return std::get<1>(data_); }

 private:
  std::variant<Url, ParseError> data_;
};

// The basic URL parser. Any bytes are accepted: invalid UTF-8 is read with
// replacement characters.
ParseResult parse(std::string_view input, const Url* base = nullptr);

// Inputs longer than 4 GB are refused before any work is done.
inline std::optional<ParseError> check_input_size(std::size_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max()) return ParseError::Overflow;
  return std::nullopt;
}

std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// The URL serialiser (href).
std::string serialise(const Url& url, bool exclude_fragment = false);
// The address as a person should read it: the URL serialised without its
// user information, which only ever serves to make "http://bank.example@evil/"
// look like another site.
std::string serialise_for_display(const Url& url);
std::string serialise_path(const Url& url);

// The components as the URL API exposes them.
namespace api {
std::string href(const Url& url);
std::string origin(const Url& url);
std::string protocol(const Url& url);
std::string username(const Url& url);
std::string password(const Url& url);
std::string host(const Url& url);
std::string hostname(const Url& url);
std::string port(const Url& url);
std::string pathname(const Url& url);
std::string search(const Url& url);
std::string hash(const Url& url);
}  // namespace api

}  // namespace talvio::url
