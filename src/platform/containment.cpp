#include "platform/containment.h"

#include <cctype>

#include "platform/local_scheme.h"

namespace talvio::platform {

bool has_local_scheme(std::string_view uri) {
  const std::string_view scheme = kLocalScheme;
  if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  }
  return true;
}

bool may_navigate(ViewKind kind, std::string_view target) {
  if (kind == ViewKind::Local) return is_local_uri(target);
  return !has_local_scheme(target);
}

}  // namespace talvio::platform
