// The one check of web addresses that the native side opens.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "url/url.h"

namespace talvio::url {

// Trims Unicode white space, parses as an absolute URL and accepts only http
// and https. Fails with one of three messages that people read.
Result<Url> validate_web_url(std::string_view text);

// The same check, giving the address in its normalised text form.
Result<std::string> validate_web_url_text(std::string_view text);

// Removes Unicode White_Space code points at both ends of UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace talvio::url
