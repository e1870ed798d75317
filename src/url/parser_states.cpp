// The states of the basic URL parser, one function each, in the Standard's
// order. "Decrease pointer by 1" makes the loop look at the same character
// again in the next state.
#include <array>

#include "url/parser.h"
#include "url/percent_encode.h"

namespace talvio::url::internal {
namespace {

using namespace std::string_view_literals;

constexpr bool is_scheme_character(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

using StopSet = std::array<bool, 256>;

// Builds a table with one entry per byte value, so take_run needs a single lookup per byte. The
// cast keeps bytes above 127 from becoming negative indexes.
constexpr StopSet stops_at(std::string_view bytes) {
  StopSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr StopSet all_but_scheme_characters() {
  StopSet set{};
  for (int c = 0; c < 256; ++c) set[c] = !is_scheme_character(c);
  return set;
}

// Bytes that end a run of ordinary characters in a state.
constexpr StopSet kSchemeStops = all_but_scheme_characters();
// The backslash stops the run for every scheme, since the tables don't know special_. When the
// scheme isn't special, the state finds it is no delimiter and hands it to take_run as an ordinary
// byte. The host and path tables rely on the same.
constexpr StopSet kAuthorityStops = stops_at("@/?#\\");
constexpr StopSet kHostStops = stops_at(":[]/?#\\");
constexpr StopSet kPathStops = stops_at("/?#\\");
constexpr StopSet kOpaquePathStops = stops_at("?# ");
constexpr StopSet kQueryStops = stops_at("#");
constexpr StopSet kNoStops = stops_at("");

// lower must already be in lower case; only text is folded.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

// single-dot URL path segment
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

// double-dot URL path segment
bool is_double_dot_segment(std::string_view s) {
  for (std::string_view form : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    if (equals_ignoring_ascii_case(s, form)) return true;
  }
  return false;
}

}  // namespace

// scheme start state
std::optional<ParseError> Parser::scheme_start_state(int c) {
  // kEof is ruled out before the cast, because -1 cast to char would look like a real byte.
  if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
    buffer_.push_back(ascii_lower(static_cast<char>(c)));
    state_ = State::Scheme;
  } else {
    state_ = State::NoScheme;
    --pointer_;
  }
  return std::nullopt;
}

// scheme state
std::optional<ParseError> Parser::scheme_state(int c) {
  if (is_scheme_character(c)) {
    // The whole run of scheme characters at once.
    const std::size_t start = buffer_.size();
    // Appends to the letter scheme_start_state stored. Only the new bytes need lowering, hence the
    // loop from start.
    buffer_.append(take_run(kSchemeStops));
    for (std::size_t i = start; i < buffer_.size(); ++i) buffer_[i] = ascii_lower(buffer_[i]);
    return std::nullopt;
  }
  if (c == ':') {
    set_scheme(std::move(buffer_));
    // A moved-from string has unspecified contents, and later states expect buffer_ to be empty.
    buffer_.clear();
    // "file" is tested first because it is also special and would otherwise be caught by the
    // branches below.
    if (url_.scheme == "file"sv) {
      state_ = State::File;
    } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::PathOrAuthority;
      ++pointer_;
    } else {
      url_.has_opaque_path = true;
      url_.path.clear();
      state_ = State::OpaquePath;
    }
    return std::nullopt;
  }
  // No scheme after all: start over from the first character.
  buffer_.clear();
  state_ = State::NoScheme;
  // run() adds one after this returns, so reading resumes at index 0, even if the scheme
  // characters ran to the end of input.
  pointer_ = -1;
  return std::nullopt;
}

// no scheme state
std::optional<ParseError> Parser::no_scheme_state(int c) {
  if (base_ == nullptr) return ParseError::RelativeUrlWithoutBase;
  if (base_->has_opaque_path) {
    // An opaque path has no segments to resolve against, so only a fragment can be applied to such
    // a base; its path and query are kept.
    if (c != '#') return ParseError::RelativeUrlWithCannotBeABaseBase;
    set_scheme(base_->scheme);
    url_.path = base_->path;
    url_.has_opaque_path = true;
    url_.query = base_->query;
    start_fragment();
    return std::nullopt;
  }
  // The character isn't consumed; the next state sees it again and decides what kind of relative
  // reference it starts.
  state_ = base_->scheme != "file"sv ? State::Relative : State::File;
  --pointer_;
  return std::nullopt;
}

// special relative or authority state
void Parser::special_relative_or_authority_state(int c) {
  if (c == '/' && remaining_starts_with('/')) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::Relative;
    // The scheme matched the base's but no "//" follows, so "http:x" on an http base is resolved
    // as the relative reference "x".
    --pointer_;
  }
}

// path or authority state
void Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::Authority;
  } else {
    state_ = State::Path;
    --pointer_;
  }
}

// relative state
void Parser::relative_state(int c) {
  set_scheme(base_->scheme);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::RelativeSlash;
    return;
  }
  // Everything up to the query comes from the base first, then the current character decides what
  // to replace. At the end of input nothing is replaced, so an empty reference keeps the base's
  // path and query.
  copy_authority_from_base();
  url_.path = base_->path;
  url_.query = base_->query;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    // Dropping the last segment makes room for the new one: "c" on a base path of "/a/b" leaves
    // "/a", and path_state later appends "/c".
    url_.query.reset();
    shorten_path();
    state_ = State::Path;
    --pointer_;
  }
}

// relative slash state
void Parser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::Authority;
  } else {
    // A single slash keeps the base's host but not its path; url_.path is still empty here because
    // relative_state returned before copying it.
    copy_authority_from_base();
    state_ = State::Path;
    --pointer_;
  }
}

// special authority slashes state
void Parser::special_authority_slashes_state(int c) {
  state_ = State::SpecialAuthorityIgnoreSlashes;
  if (c == '/' && remaining_starts_with('/')) {
    ++pointer_;
  } else {
    --pointer_;
  }
}

// special authority ignore slashes state
void Parser::special_authority_ignore_slashes_state(int c) {
  // Any number of further slashes and backslashes is skipped here. kEof also leaves this state, so
  // the authority and host states get to report an empty host.
  if (c != '/' && c != '\\') {
    state_ = State::Authority;
    --pointer_;
  }
}

// authority state
std::optional<ParseError> Parser::authority_state(int c) {
  // Negative means no buffer has been started. It is reset before leaving for the host state,
  // which uses the same member.
  if (buffer_start_ < 0) buffer_start_ = pointer_;
  if (c == '@') {
    // Prepending "%40" to the buffer: it holds no ":", so it goes first to
    // whichever of username and password the buffer goes to.
    if (at_sign_seen_) append_userinfo("%40");
    at_sign_seen_ = true;
    // Every "@" flushes what came before it, because only the last one ends the credentials.
    // "a@b:c@host" gives username "a%40b" and password "c".
    append_userinfo(input_buffer());
    buffer_start_ = pointer_ + 1;
  } else if (is_path_end(c)) {
    // Credentials with no host after them fail here, for non-special schemes too. An empty
    // authority without "@" is left to host_state, which accepts it for non-special schemes.
    if (at_sign_seen_ && pointer_ == buffer_start_) return ParseError::EmptyHost;
    // The text since the last "@" is a host and perhaps a port, so it is read again; run() adds
    // the one subtracted here.
    pointer_ = buffer_start_ - 1;  // back to the start of the host
    buffer_start_ = -1;
    state_ = State::Host;
  } else {
    take_run(kAuthorityStops);
  }
  return std::nullopt;
}

// The credentials before "@": the first ":" separates username and password.
void Parser::append_userinfo(std::string_view text) {
  if (!password_token_seen_) {
    // With no colon, substr(0, npos) takes the whole text as username. Once a colon has been seen,
    // later calls go entirely to the password, including any further colons.
    const std::size_t colon = text.find(':');
    append_percent_encoded(url_.username, text.substr(0, colon), PercentEncodeSet::Userinfo);
    if (colon == std::string_view::npos) return;
    password_token_seen_ = true;
    text.remove_prefix(colon + 1);
  }
  append_percent_encoded(url_.password, text, PercentEncodeSet::Userinfo);
}

// host state (hostname state is the same without a state override)
std::optional<ParseError> Parser::host_state(int c) {
  if (buffer_start_ < 0) buffer_start_ = pointer_;
  // Inside brackets a colon belongs to an IPv6 address, so "[::1]:80" ends its host only at the
  // last colon.
  if (c == ':' && !inside_brackets_) {
    const std::string_view buffer = input_buffer();
    if (buffer.empty()) return ParseError::EmptyHost;
    HostResult host = parse_host(buffer, !special_);
    if (!host.ok()) return host.error();
    url_.host = std::move(host.host());
    state_ = State::Port;
  } else if (is_path_end(c)) {
    // Taken before the pointer moves, because input_buffer() ends at pointer_ and would otherwise
    // lose the last byte of the host.
    const std::string_view buffer = input_buffer();
    --pointer_;
    if (special_ && buffer.empty()) return ParseError::EmptyHost;
    if (buffer.empty()) {
      url_.host = EmptyHost{};
    } else {
      HostResult host = parse_host(buffer, !special_);
      if (!host.ok()) return host.error();
      url_.host = std::move(host.host());
    }
    state_ = State::PathStart;
  } else if (c == '[' || c == ']') {
    inside_brackets_ = c == '[';
  } else {
    take_run(kHostStops);
  }
  return std::nullopt;
}

// port state
std::optional<ParseError> Parser::port_state(int c) {
  if (c >= '0' && c <= '9') {
    buffer_.push_back(static_cast<char>(c));
    // Stops adding digits once the value passes 65535, so it never exceeds 655359 and can't wrap.
    // Counting by value rather than by length lets "00080" through as 80.
    if (port_value_ <= 65535) port_value_ = port_value_ * 10 + static_cast<std::uint32_t>(c - '0');
    return std::nullopt;
  }
  if (is_path_end(c)) {
    if (!buffer_.empty()) {
      if (port_value_ > 65535) return ParseError::InvalidPort;
      const auto port = static_cast<std::uint16_t>(port_value_);
      if (default_port(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = port;
      }
      buffer_.clear();
    }
    state_ = State::PathStart;
    --pointer_;
    return std::nullopt;
  }
  return ParseError::InvalidPort;
}

// file state
void Parser::file_state(int c) {
  set_scheme("file");
  // A file URL starts with an empty host; the branches below replace it with the base's host when
  // the base is a file URL too.
  url_.host = EmptyHost{};
  if (c == '/' || c == '\\') {
    state_ = State::FileSlash;
    return;
  }
  if (base_ != nullptr && base_->scheme == "file"sv) {
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      start_query();
      return;
    }
    if (c == '#') {
      start_fragment();
      return;
    }
    if (c == kEof) return;
    url_.query.reset();
    // A reference that starts with its own drive letter replaces the whole base path; any other
    // only replaces the last segment.
    if (!starts_with_windows_drive_letter(static_cast<std::size_t>(pointer_))) {
      shorten_path();
    } else {
      url_.path.clear();
    }
  }
  state_ = State::Path;
  --pointer_;
}

// file slash state
void Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::FileHost;
    return;
  }
  if (base_ != nullptr && base_->scheme == "file"sv) {
    url_.host = base_->host;
    if (!starts_with_windows_drive_letter(static_cast<std::size_t>(pointer_)) &&
        is_normalized_windows_drive_letter(base_->first_path_segment())) {
      append_path_segment(base_->first_path_segment());
    }
  }
  state_ = State::Path;
  --pointer_;
}

// file host state
std::optional<ParseError> Parser::file_host_state(int c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_.push_back(static_cast<char>(c));
    return std::nullopt;
  }
  // The delimiter is left for the next state. This comes before the branches because each of them
  // needs it.
  --pointer_;
  if (is_windows_drive_letter(buffer_)) {
    // The drive letter quirk: the buffer becomes the path's first segment.
    state_ = State::Path;
  } else if (buffer_.empty()) {
    url_.host = EmptyHost{};
    state_ = State::PathStart;
  } else {
    HostResult host = parse_host(buffer_, !special_);
    if (!host.ok()) return host.error();
    // Compared after parsing, on the domain's ASCII form rather than the raw text, so "localhost"
    // is stored as an empty host.
    if (const auto* domain = std::get_if<Domain>(&host.host()); domain && domain->ascii == "localhost") {
      url_.host = EmptyHost{};
    } else {
      url_.host = std::move(host.host());
    }
    buffer_.clear();
    state_ = State::PathStart;
  }
  return std::nullopt;
}

// path start state
void Parser::path_start_state(int c) {
  if (special_) {
    state_ = State::Path;
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::Path;
    // A leading slash is consumed because append_path_segment writes one itself; keeping it would
    // add an extra empty segment.
    if (c != '/') --pointer_;
  }
}

// path state
void Parser::path_state(int c) {
  const bool slash = c == '/' || (special_ && c == '\\');
  if (!(c == kEof || slash || c == '?' || c == '#')) {
    // A segment may take several calls, for instance when a backslash splits it in a non-special
    // URL, so the pieces gather in buffer_ until a delimiter comes.
    append_percent_encoded(buffer_, take_run(kPathStops), PercentEncodeSet::Path);
    return;
  }
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    // With no slash after it, the dot segment still leaves a trailing slash: "/a/b/.." is cut to
    // "/a" and then becomes "/a/".
    if (!slash) append_path_segment("");
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) append_path_segment("");
  } else {
    // Only the first segment of a file path can be a drive letter, so "C|" becomes "C:" there.
    // shorten_path depends on this form to recognise the drive.
    if (url_.scheme == "file"sv && url_.path.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    append_path_segment(buffer_);
  }
  buffer_.clear();
  // At the end of input or after a slash the state stays as it is: run() either stops or goes on
  // to the next segment.
  if (c == '?') start_query();
  if (c == '#') start_fragment();
}

// opaque path state
void Parser::opaque_path_state(int c) {
  std::string& path = url_.path;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded so it survives
    // being at the end of the path.
    path += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
  } else if (c != kEof) {
    append_percent_encoded(path, take_run(kOpaquePathStops), PercentEncodeSet::C0Control);
  }
}

// query state
void Parser::query_state(int c) {
  if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    // The query can be dereferenced because start_query is the only way into this state and has
    // just created it.
    append_percent_encoded(*url_.query, take_run(kQueryStops),
                           special_ ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query);
  }
}

// fragment state
void Parser::fragment_state(int c) {
  if (c != kEof) {
    // A "#" inside the fragment is ordinary text, so one run takes the rest of the input.
    append_percent_encoded(*url_.fragment, take_run(kNoStops), PercentEncodeSet::Fragment);
  }
}

}  // namespace talvio::url::internal
