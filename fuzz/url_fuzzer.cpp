// Feeds arbitrary bytes to the URL parser, alone and against a few bases.
// Any URL it gives must serialise to text that parses back to the same text;
// the fuzzer aborts on the first that does not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"
#include "url/validate.h"

namespace {

using talvio::url::ParseResult;
using talvio::url::Url;

const Url& base_for(std::size_t choice) {
  static const Url bases[] = {
      talvio::url::parse("https://user:pw@example.com:8080/a/b/c?q#f").url(),
      talvio::url::parse("file:///C:/dir/file").url(),
      talvio::url::parse("sc://host/path/to").url(),
      talvio::url::parse("mailto:someone@example.com").url(),
  };
  return bases[choice % 4];
}

[[noreturn]] void unstable(std::string_view input, const std::string& href, const char* what) {
  std::fprintf(stderr, "unstable serialisation (%s)\ninput: %.*s\nhref:  %s\n", what,
               static_cast<int>(input.size()), input.data(), href.c_str());
  std::abort();
}

void check_round_trip(std::string_view input, const ParseResult& result) {
  if (!result.ok()) return;
  const std::string href = talvio::url::serialise(result.url());
  const ParseResult again = talvio::url::parse(href);
  if (!again.ok()) unstable(input, href, "does not parse back");
  if (talvio::url::serialise(again.url()) != href) unstable(input, href, "parses back differently");
  // The components and the origin must be computable for every URL.
  const std::string origin = talvio::url::api::origin(result.url());
  const std::string host = talvio::url::api::host(result.url());
  if (origin.empty() && host.size() > href.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip(input, talvio::url::parse(input));
  check_round_trip(input, talvio::url::parse(input, &base_for(size)));
  (void)talvio::url::validate_web_url(input);
  return 0;
}
