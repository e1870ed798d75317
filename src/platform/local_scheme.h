// Decisions of the local scheme (talvio://localhost/…) that need no engine:
// which stored file a request names, its content type and the headers every
// local response carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvio::platform {

inline constexpr std::string_view kLocalScheme = "talvio";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "talvio://localhost";

// "talvio://localhost/" + path (a path such as "panel.html?kind=notes").
std::string local_page_uri(std::string_view path);

// True when `uri` is a page of the local scheme: scheme talvio, host localhost.
bool is_local_uri(std::string_view uri);

// The stored file a request path names ("/favicons/a.png" -> "favicons/a.png"),
// or nothing for paths that cannot name one (parent segments, empty, NUL).
// Percent escapes are decoded; the query and fragment are not part of a path.
std::optional<std::string> local_file_for_path(std::string_view request_path);

// Content type by file extension; unknown extensions are binary.
std::string content_type_for(std::string_view file);

// Headers of every local response. Frames are refused inside local pages (a
// frame would share the page's bridge under the page's own label and origin),
// and local pages refuse to be framed by anything.
std::vector<std::pair<std::string, std::string>> local_response_headers();

}  // namespace talvio::platform
