// Runs every entry of the web-platform-tests URL table and checks every field.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "url/percent_encode.h"
#include "url/url.h"

namespace talvio::url {
namespace {

using nlohmann::json;

json load_table() {
  std::ifstream file(TALVIO_TEST_DATA_DIR "/urltestdata.json");
  return json::parse(file);
}

// URLSearchParams: the query read as application/x-www-form-urlencoded and
// serialised back.
std::string form_decode(std::string_view text) {
  std::string spaced(text);
  for (char& c : spaced) c = c == '+' ? ' ' : c;
  return percent_decode(spaced);
}

std::string form_encode(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      append_percent_encoded(out, std::string_view(&c, 1), PercentEncodeSet::FormUrlencoded);
    }
  }
  return out;
}

std::string search_params(const Url& url) {
  std::string out;
  std::string_view query = url.query ? std::string_view(*url.query) : std::string_view();
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    if (!out.empty()) out.push_back('&');
    out += form_encode(form_decode(name)) + "=" + form_encode(form_decode(value));
  }
  return out;
}

// Compares one entry; returns what differed, empty when it passed.
std::string check_entry(const json& entry) {
  std::optional<Url> base;
  if (entry.contains("base") && !entry["base"].is_null()) {
    ParseResult parsed_base = parse(entry["base"].get<std::string>());
    if (!parsed_base.ok()) {
      return entry.value("failure", false) ? "" : "base failed to parse";
    }
    base = std::move(parsed_base).url();
  }
  const ParseResult result = parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
  if (entry.value("failure", false)) {
    return result.ok() ? "parsed as " + serialise(result.url()) : "";
  }
  if (!result.ok()) return "failed: " + std::string(describe(result.error()));

  const Url& url = result.url();
  const std::vector<std::pair<std::string, std::string>> actual = {
      {"href", api::href(url)},         {"origin", api::origin(url)},
      {"protocol", api::protocol(url)}, {"username", api::username(url)},
      {"password", api::password(url)}, {"host", api::host(url)},
      {"hostname", api::hostname(url)}, {"port", api::port(url)},
      {"pathname", api::pathname(url)}, {"search", api::search(url)},
      {"searchParams", search_params(url)}, {"hash", api::hash(url)},
  };
  std::string differences;
  for (const auto& [field, value] : actual) {
    if (!entry.contains(field)) continue;
    const std::string expected = entry[field].get<std::string>();
    if (value != expected) differences += field + ": got '" + value + "' want '" + expected + "'; ";
  }
  // The serialisation parses back to the same URL.
  if (differences.empty()) {
    const ParseResult again = parse(api::href(url));
    if (!again.ok() || api::href(again.url()) != api::href(url)) differences = "href not stable";
  }
  return differences;
}

TEST(UrlConformance, EveryTableEntryPasses) {
  const json table = load_table();
  int passed = 0, failed = 0;
  for (const json& entry : table) {
    if (!entry.is_object()) continue;  // comments
    const std::string input = entry["input"].get<std::string>();
    const std::string problem = check_entry(entry);
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input '" << input << "' base "
                    << (entry.contains("base") ? entry["base"].dump() : "null") << ": " << problem;
    }
  }
  std::printf("urltestdata: %d passed, %d failed\n", passed, failed);
  EXPECT_GT(passed, 800) << "the table did not load whole";
}

// The host's ToASCII step: each input as the host of https://<input>/x.
TEST(UrlConformance, EveryToAsciiEntryPasses) {
  std::ifstream file(TALVIO_TEST_DATA_DIR "/toascii.json");
  const json table = json::parse(file);
  int passed = 0;
  for (const json& entry : table) {
    const std::string input = entry["input"].get<std::string>();
    const ParseResult result = parse("https://" + input + "/x");
    if (entry["output"].is_null()) {
      EXPECT_FALSE(result.ok()) << "'" << input << "' parsed as " << (result.ok() ? serialise(result.url()) : "");
      passed += !result.ok();
      continue;
    }
    const std::string expected = entry["output"].get<std::string>();
    if (!result.ok()) {
      ADD_FAILURE() << "'" << input << "' failed: " << describe(result.error());
      continue;
    }
    EXPECT_EQ(api::host(result.url()), expected) << input;
    EXPECT_EQ(api::pathname(result.url()), "/x") << input;
    passed += api::host(result.url()) == expected;
  }
  std::printf("toascii: %d of %zu passed\n", passed, table.size());
  EXPECT_EQ(table.size(), 40u) << "the table did not load whole";
}

}  // namespace
}  // namespace talvio::url
