#include "platform/page_address.h"

#include "url/url.h"

namespace talvio::platform {

bool moves_within_page(std::string_view committed, std::string_view next) {
  auto from = url::parse(committed);
  auto to = url::parse(next);
  if (!from || !to) return false;
  const std::string origin = url::api::origin(from.url());
  return origin != "null" && origin == url::api::origin(to.url());
}

}  // namespace talvio::platform
