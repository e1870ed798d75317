// Decisions of the local scheme (talvio://localhost/…) that need no engine:
// who may ask it for anything, which stored file a request names, its content
// type and the headers of each local response.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/containment.h"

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

using Headers = std::vector<std::pair<std::string, std::string>>;

// Headers of a local response serving `file` (empty for a 404). Frames are
// refused inside local pages (a frame would share the page's bridge under the
// page's own label and origin), and local pages refuse to be framed by
// anything. Scripts run only from our own files: no page carries inline script.
Headers local_response_headers(std::string_view file);

// A request of the local scheme as the engine hands it over.
struct LocalRequest {
  std::string uri;
  std::string path;
  // The kind of view that asked; nothing when no view of ours did.
  std::optional<ViewKind> requester;
};

// What a local request is answered with.
struct LocalAnswer {
  enum class Kind { File, NotFound, Refused };
  Kind kind = Kind::NotFound;
  std::string file;  // the stored file served, for File
  std::string content_type;
  Headers headers;
};

// The error a refused request fails with.
inline constexpr std::string_view kLocalRequestRefused = "only the program's own pages may load talvio:// addresses";

// Answers a request. Only our own local views are served: the browser
// window's site tabs share their web context with our pages, so a request
// from any other view (or none) is refused before anything is read. `read` is
// then asked for the stored file the request names, and says whether there is
// one (keeping its bytes for the response).
LocalAnswer answer_local_request(const LocalRequest& request, const std::function<bool(const std::string& file)>& read);

}  // namespace talvio::platform
