// The basic URL parser: input preparation, the state loop and the helpers the
// states share.
#include "url/parser.h"

#include "url/internal.h"
#include "url/percent_encode.h"

namespace talvio::url {
namespace internal {

// Keeps a view, a pointer and a reference, so the input, the base and the URL must outlive the
// parser. base may be null; the relative states use it unchecked because they are entered only
// after a null check.
Parser::Parser(std::string_view input, const Url* base, Url& url)
    : input_(input), base_(base), url_(url) {}

std::optional<ParseError> Parser::run() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    // The cast to unsigned char keeps byte 0xFF from turning into -1 and being taken for kEof.
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
    if (auto failure = step(c)) return *failure;
    // The end is tested after the step, so the current state gets to see kEof. A state that moves
    // the pointer back at the end keeps the loop going, and the next state then receives kEof as
    // well.
    if (pointer_ >= size) break;
    ++pointer_;
  }
  return std::nullopt;
}

std::optional<ParseError> Parser::step(int c) {
  switch (state_) {
    case State::SchemeStart: return scheme_start_state(c);
    case State::Scheme: return scheme_state(c);
    case State::NoScheme: return no_scheme_state(c);
    case State::SpecialRelativeOrAuthority: special_relative_or_authority_state(c); break;
    case State::PathOrAuthority: path_or_authority_state(c); break;
    case State::Relative: relative_state(c); break;
    case State::RelativeSlash: relative_slash_state(c); break;
    case State::SpecialAuthoritySlashes: special_authority_slashes_state(c); break;
    case State::SpecialAuthorityIgnoreSlashes: special_authority_ignore_slashes_state(c); break;
    case State::Authority: return authority_state(c);
    case State::Host: return host_state(c);
    case State::Port: return port_state(c);
    case State::File: file_state(c); break;
    case State::FileSlash: file_slash_state(c); break;
    case State::FileHost: return file_host_state(c);
    case State::PathStart: path_start_state(c); break;
    case State::Path: path_state(c); break;
    case State::OpaquePath: opaque_path_state(c); break;
    case State::Query: query_state(c); break;
    case State::Fragment: fragment_state(c); break;
  }
  return std::nullopt;
}

void Parser::set_scheme(std::string scheme) {
  url_.scheme = std::move(scheme);
  special_ = is_special_scheme(url_.scheme);
}

void Parser::copy_authority_from_base() {
  url_.username = base_->username;
  url_.password = base_->password;
  url_.host = base_->host;
  url_.port = base_->port;
}

// shorten a URL's path
void Parser::shorten_path() {
  // A drive letter that is the only segment of a file path stays, so ".." can't climb above "/C:".
  if (url_.scheme == std::string_view("file") && url_.has_single_path_segment() &&
      is_normalized_windows_drive_letter(url_.first_path_segment())) {
    return;
  }
  // Each segment is stored with its slash in front, so cutting at the last slash removes one
  // segment: "/a/b" becomes "/a". An empty path is left as it is.
  if (!url_.path.empty()) url_.path.erase(url_.path.rfind('/'));
}

// An empty segment adds just "/", which is how path_state produces a trailing slash.
void Parser::append_path_segment(std::string_view segment) {
  url_.path.push_back('/');
  url_.path.append(segment);
}

// Makes the query present but empty, replacing any copied from the base, so "?" with nothing after
// it differs from no query. start_fragment works the same way.
void Parser::start_query() {
  url_.query.emplace();
  state_ = State::Query;
}

void Parser::start_fragment() {
  url_.fragment.emplace();
  state_ = State::Fragment;
}

bool Parser::remaining_starts_with(char c) const {
  const auto next = static_cast<std::size_t>(pointer_ + 1);
  return next < input_.size() && input_[next] == c;
}

// starts with a Windows drive letter
bool Parser::starts_with_windows_drive_letter(std::size_t at) const {
  // substr throws for a position beyond the end, so such a position becomes an empty view.
  const std::string_view rest = at < input_.size() ? input_.substr(at) : std::string_view{};
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  const char third = rest[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// The characters that end a host, a port or the authority.
bool Parser::is_path_end(int c) const {
  return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
}

// Must not be called at the end of input. The current byte is taken without looking at stops, so a
// state can pass on a stop byte that it treats as ordinary, and every call makes progress. The
// pointer ends on the run's last byte because run() then adds one.
std::string_view Parser::take_run(const std::array<bool, 256>& stops) {
  const auto start = static_cast<std::size_t>(pointer_);
  std::size_t end = start + 1;
  while (end < input_.size() && !stops[static_cast<unsigned char>(input_[end])]) ++end;
  pointer_ = static_cast<std::ptrdiff_t>(end - 1);
  return input_.substr(start, end - start);
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

}  // namespace internal

bool is_special_scheme(std::string_view scheme) {
  switch (scheme.size()) {
    case 2: return scheme == "ws";
    case 3: return scheme == "wss" || scheme == "ftp";
    case 4: return scheme == "http" || scheme == "file";
    case 5: return scheme == "https";
    default: return false;
  }
}

// "file" is special but has no default port, so it gets no value here.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

// Looks only at the last segment, so shortening a long path stays linear.
bool Url::has_single_path_segment() const { return !path.empty() && path.rfind('/') == 0; }

std::string_view Url::first_path_segment() const {
  const std::string_view segments(path);
  // For "/C:/x" the second slash is at 3, giving length 2 and "C:". With no second slash the
  // length is huge and substr cuts it to what is left.
  return segments.empty() ? segments : segments.substr(1, segments.find('/', 1) - 1);
}

// One result object, built in place and returned by name, so the URL is
// never moved.
ParseResult parse(std::string_view input, const Url* base) {
  ParseResult result;
  if (auto too_large = check_input_size(input.size())) {
    result = *too_large;
    return result;
  }
  // A named local, so that what prepare_input stores in it lives until the Parser, which keeps
  // only a view of the text, has finished.
  internal::PreparedInput prepared;
  internal::prepare_input(input, prepared);
  // The Parser writes straight into the result's URL, so a failure is assigned over a partly built
  // one.
  if (auto failure = internal::Parser(prepared.text, base, result.url()).run()) result = *failure;
  return result;
}

}  // namespace talvio::url
