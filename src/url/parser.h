// The basic URL parser's state machine. Internal to the url module.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace talvio::url::internal {

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Reads the input byte by byte: every character the states look at is ASCII,
// and every other byte of the (valid UTF-8) input is copied or percent-encoded
// as it is, which equals encoding its code point.
class Parser {
 public:
  // Builds the URL in place, in url; returns the failure if there is one.
  Parser(std::string_view input, const Url* base, Url& url);
  std::optional<ParseError> run();

 private:
  static constexpr int kEof = -1;

  // Each returns a failure, or nothing to go on.
  std::optional<ParseError> step(int c);
  std::optional<ParseError> scheme_start_state(int c);
  std::optional<ParseError> scheme_state(int c);
  std::optional<ParseError> no_scheme_state(int c);
  void special_relative_or_authority_state(int c);
  void path_or_authority_state(int c);
  void relative_state(int c);
  void relative_slash_state(int c);
  void special_authority_slashes_state(int c);
  void special_authority_ignore_slashes_state(int c);
  std::optional<ParseError> authority_state(int c);
  std::optional<ParseError> host_state(int c);
  std::optional<ParseError> port_state(int c);
  void file_state(int c);
  void file_slash_state(int c);
  std::optional<ParseError> file_host_state(int c);
  void path_start_state(int c);
  void path_state(int c);
  void opaque_path_state(int c);
  void query_state(int c);
  void fragment_state(int c);

  // Helpers named after the Standard's terms.
  void set_scheme(std::string scheme);
  void copy_authority_from_base();
  void shorten_path();
  void append_path_segment(std::string_view segment);
  void start_query();
  void start_fragment();
  void append_userinfo(std::string_view text);
  bool remaining_starts_with(char c) const;
  bool starts_with_windows_drive_letter(std::size_t at) const;
  bool is_path_end(int c) const;
  // The authority and host states' buffer: always the input from
  // buffer_start_ up to the pointer, so it is kept as a position, not copied.
  std::string_view input_buffer() const {
    return input_.substr(static_cast<std::size_t>(buffer_start_),
                         static_cast<std::size_t>(pointer_ - buffer_start_));
  }
  // The run of bytes from the current one up to the next stop byte; the
  // pointer moves to the run's last byte. Saves a trip round the loop per byte.
  std::string_view take_run(const std::array<bool, 256>& stops);

  std::string_view input_;
  const Url* base_;
  Url& url_;
  State state_ = State::SchemeStart;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  std::ptrdiff_t buffer_start_ = -1;  // set on the first character of the state
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::uint32_t port_value_ = 0;
};

bool is_windows_drive_letter(std::string_view text);
bool is_normalized_windows_drive_letter(std::string_view text);

}  // namespace talvio::url::internal
