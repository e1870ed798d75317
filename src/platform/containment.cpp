#include "platform/containment.h"

#include <cctype>

#include "platform/local_scheme.h"

namespace talvio::platform {
namespace {

// Whether `uri` begins with `scheme` and a colon, the scheme in any letter case.
bool has_scheme(std::string_view uri, std::string_view scheme) {
  if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool has_local_scheme(std::string_view uri) { return has_scheme(uri, kLocalScheme); }

bool is_web_address(std::string_view uri) { return has_scheme(uri, "http") || has_scheme(uri, "https"); }

bool may_navigate(ViewKind kind, std::string_view target, NavigationCause cause) {
  if (kind == ViewKind::Local) return is_local_uri(target);
  if (has_local_scheme(target)) return false;
  return cause != NavigationCause::Redirect || is_web_address(target);
}

}  // namespace talvio::platform
