// The URL serialiser and the components as the URL API exposes them.
#include <string>

#include "url/url.h"

namespace talvio::url {
namespace {

std::size_t estimated_length(const Url& url) {
  std::size_t length = url.scheme.size() + url.username.size() + url.password.size() + 32;
  length += url.path.size();
  if (url.query) length += url.query->size();
  if (url.fragment) length += url.fragment->size();
  return length;
}

}  // namespace

// URL path serializer
std::string serialise_for_display(const Url& url) {
  Url shown = url;
  shown.username.clear();
  shown.password.clear();
  return serialise(shown);
}

std::string serialise_path(const Url& url) { return url.path; }

// URL serializer
std::string serialise(const Url& url, bool exclude_fragment) {
  std::string out;
  out.reserve(estimated_length(url));
  out += url.scheme;
  out.push_back(':');
  if (url.host) {
    out += "//";
    if (url.includes_credentials()) {
      out += url.username;
      if (!url.password.empty()) {
        out.push_back(':');
        out += url.password;
      }
      out.push_back('@');
    }
    append_serialised_host(out, *url.host);
    if (url.port) {
      out.push_back(':');
      out += std::to_string(*url.port);
    }
  } else if (!url.has_opaque_path && url.path.starts_with("//")) {
    // Keeps "web+demo:/.//not-a-host/" from reading back as a host.
    out += "/.";
  }
  out += url.path;
  if (url.query) {
    out.push_back('?');
    out += *url.query;
  }
  if (!exclude_fragment && url.fragment) {
    out.push_back('#');
    out += *url.fragment;
  }
  return out;
}

namespace api {

std::string href(const Url& url) { return serialise(url); }

// The ASCII serialisation of the URL's origin: a tuple for the special
// schemes that have one, the origin of the inner URL for blob:, else "null".
std::string origin(const Url& url) {
  if (url.scheme == "blob") {
    ParseResult inner = parse(serialise_path(url));
    if (inner.ok() && (inner.url().scheme == "http" || inner.url().scheme == "https")) {
      return origin(inner.url());
    }
    return "null";
  }
  if (!url.is_special() || url.scheme == "file" || !url.host) return "null";
  std::string out = url.scheme + "://";
  append_serialised_host(out, *url.host);
  if (url.port) {
    out.push_back(':');
    out += std::to_string(*url.port);
  }
  return out;
}

std::string protocol(const Url& url) { return url.scheme + ":"; }
std::string username(const Url& url) { return url.username; }
std::string password(const Url& url) { return url.password; }

std::string host(const Url& url) {
  if (!url.host) return {};
  std::string out = serialise_host(*url.host);
  if (url.port) {
    out.push_back(':');
    out += std::to_string(*url.port);
  }
  return out;
}

std::string hostname(const Url& url) { return url.host ? serialise_host(*url.host) : std::string(); }
std::string port(const Url& url) { return url.port ? std::to_string(*url.port) : std::string(); }
std::string pathname(const Url& url) { return serialise_path(url); }

std::string search(const Url& url) {
  if (!url.query || url.query->empty()) return {};
  return std::string("?").append(*url.query);
}

std::string hash(const Url& url) {
  if (!url.fragment || url.fragment->empty()) return {};
  return std::string("#").append(*url.fragment);
}

}  // namespace api
}  // namespace talvio::url
