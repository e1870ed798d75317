#include "platform/local_scheme.h"

#include <array>

#include "common/text.h"

namespace talvio::platform {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace

std::string local_page_uri(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(kLocalOrigin) + "/" + std::string(path);
}

bool is_local_uri(std::string_view uri) {
  std::string_view origin = kLocalOrigin;
  if (uri.substr(0, origin.size()) != origin) return false;
  std::string_view rest = uri.substr(origin.size());
  // The host must end here: "talvio://localhost.evil/" is another host.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> local_file_for_path(std::string_view request_path) {
  size_t end = request_path.find_first_of("?#");
  if (end != std::string_view::npos) request_path = request_path.substr(0, end);
  auto decoded = percent_decode(request_path);
  if (!decoded) return std::nullopt;
  std::string_view path = *decoded;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty() || path.back() == '/') return std::nullopt;
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
    return std::nullopt;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::string(path);
}

std::string content_type_for(std::string_view file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},  // the bundles' source maps
      {"txt", "text/plain; charset=utf-8"},
      // Shown as text, never offered as a download (the icons' source list).
      {"md", "text/markdown; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
  }};
  size_t slash = file.rfind('/');
  std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension = text::ascii_lowercase(name.substr(dot + 1));
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

Headers local_response_headers(std::string_view) {
  // Every page runs only the scripts of our own files: none has inline script.
  return {{"Content-Security-Policy", "frame-src 'none'; frame-ancestors 'none'; script-src 'self'"}};
}

LocalAnswer answer_local_request(const LocalRequest& request, const std::function<bool(const std::string& file)>& read) {
  LocalAnswer answer;
  if (request.requester != ViewKind::Local) {
    answer.kind = LocalAnswer::Kind::Refused;
    return answer;
  }
  std::optional<std::string> file;
  if (is_local_uri(request.uri)) file = local_file_for_path(request.path);
  if (file && read(*file)) {
    answer.kind = LocalAnswer::Kind::File;
    answer.content_type = content_type_for(*file);
    answer.headers = local_response_headers(*file);
    answer.file = std::move(*file);
  } else {
    answer.kind = LocalAnswer::Kind::NotFound;
    answer.content_type = "text/plain; charset=utf-8";
    answer.headers = local_response_headers("");
  }
  return answer;
}

}  // namespace talvio::platform
