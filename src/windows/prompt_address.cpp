#include "windows/prompt_address.h"

#include "url/validate.h"

namespace talvio::windows {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode_prompt(std::string_view prompt) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(prompt.size() * 3);
  for (unsigned char c : prompt) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

Result<std::string> expand_prompt_address(std::string_view address_template, std::string_view prompt) {
  const auto at = address_template.find(kPromptPlaceholder);
  if (at == std::string_view::npos) return fail("the prompt address has no place for the prompt");
  if (address_template.find(kPromptPlaceholder, at + kPromptPlaceholder.size()) != std::string_view::npos) {
    return fail("the prompt address has more than one place for the prompt");
  }
  // The prompt goes after the host, in the path, query or fragment.
  const auto scheme_end = address_template.find("://");
  const auto host_end = scheme_end == std::string_view::npos
                            ? std::string_view::npos
                            : address_template.find_first_of("/?#", scheme_end + 3);
  if (host_end == std::string_view::npos || at < host_end) {
    return fail("the prompt address must take the prompt after its host");
  }
  // The template alone must already be a web address, so the prompt cannot
  // make it one (or change its scheme or host).
  std::string bare = std::string(address_template.substr(0, at)) +
                     std::string(address_template.substr(at + kPromptPlaceholder.size()));
  if (auto checked = url::validate_web_url_text(bare); !checked) return fail(checked.error());
  std::string expanded = std::string(address_template.substr(0, at)) + percent_encode_prompt(prompt) +
                         std::string(address_template.substr(at + kPromptPlaceholder.size()));
  if (expanded.size() > kMaxPromptAddressBytes) return fail("the prompt is too long for the tool's prompt address");
  return url::validate_web_url_text(expanded);
}

}  // namespace talvio::windows
