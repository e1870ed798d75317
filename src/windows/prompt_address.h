// A tool's prompt address: an address form the tool documents for starting
// a chat with a given text, written in its catalog record as a template with
// "{prompt}" where the text goes, e.g. "https://example.com/search?q={prompt}".
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace talvio::windows {

inline constexpr std::string_view kPromptPlaceholder = "{prompt}";
// Longer prompts go in through the composer: servers refuse longer addresses.
inline constexpr std::size_t kMaxPromptAddressBytes = 8 * 1024;

// Every byte of the prompt's UTF-8 but the URL Standard's unreserved
// characters (ASCII letters, digits, "-", ".", "_", "~") as %XX.
std::string percent_encode_prompt(std::string_view prompt);

// The template with its one placeholder replaced by the encoded prompt,
// checked as a web address. Fails for a template without exactly one
// placeholder, one that is not a web address, and a result over
// kMaxPromptAddressBytes.
Result<std::string> expand_prompt_address(std::string_view address_template, std::string_view prompt);

}  // namespace talvio::windows
