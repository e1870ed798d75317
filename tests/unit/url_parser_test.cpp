// The parser's failure kinds, its input limits and its behaviour on hostile bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "url/url.h"
#include "url_test_support.h"

namespace talvio::url {
namespace {

struct FailureCase {
  const char* input;
  const char* base;  // nullptr: no base
  ParseError error;
  const char* description;
};

const FailureCase kFailures[] = {
    {"http://", nullptr, ParseError::EmptyHost, "empty host"},
    {"http://\xE2\x80\x8D/", nullptr, ParseError::InvalidInternationalDomainName,
     "invalid international domain name"},
    {"http://a:99999/", nullptr, ParseError::InvalidPort, "invalid port number"},
    {"http://0x100000000/", nullptr, ParseError::InvalidIpv4Address, "invalid IPv4 address"},
    {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, ParseError::InvalidIpv6Address, "invalid IPv6 address"},
    {"http://a<b/", nullptr, ParseError::InvalidDomainCharacter, "invalid domain character"},
    {"sc://a b/", nullptr, ParseError::InvalidDomainCharacter, "invalid domain character"},
    {"/path", nullptr, ParseError::RelativeUrlWithoutBase, "relative URL without a base"},
    {"path", "mailto:someone@example.com", ParseError::RelativeUrlWithCannotBeABaseBase,
     "relative URL with a cannot-be-a-base base"},
};

TEST(UrlParser, EachFailureHasItsKindAndDescription) {
  for (const FailureCase& c : kFailures) {
    std::optional<Url> base;
    if (c.base != nullptr) base = parse(c.base).url();
    const ParseResult result = parse(c.input, base ? &*base : nullptr);
    ASSERT_FALSE(result.ok()) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
    EXPECT_EQ(describe(result.error()), c.description) << c.input;
  }
}

TEST(UrlParser, SizeCheckRefusesMoreThanFourGigabytes) {
  EXPECT_FALSE(check_input_size(std::size_t{0xFFFFFFFF}).has_value());
  EXPECT_EQ(check_input_size(std::size_t{0xFFFFFFFF} + 1), ParseError::Overflow);
  EXPECT_EQ(describe(ParseError::Overflow), "URLs more than 4 GB are not supported");

  const testing::HugeZeroText huge;
  if (!huge.mapped()) GTEST_SKIP() << "could not reserve address space";
  const ParseResult result = parse(huge.view());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), ParseError::Overflow);
}

TEST(UrlParser, FragmentOnlyInputKeepsACannotBeABaseBase) {
  const Url base = parse("mailto:someone@example.com?subject=hi").url();
  const ParseResult result = parse("#top", &base);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(serialise(result.url()), "mailto:someone@example.com?subject=hi#top");
}

TEST(UrlParser, HostIsAClosedSetOfKinds) {
  struct HostCase {
    const char* input;
    std::size_t kind;  // index in the Host variant
    const char* hostname;
  };
  const HostCase cases[] = {
      {"http://Example.COM/", 0, "example.com"},
      {"http://192.168.0.1/", 1, "192.168.0.1"},
      {"http://[2001:db8::1]/", 2, "[2001:db8::1]"},
      {"sc://Opaque%41/", 3, "Opaque%41"},
      {"sc:///path", 4, ""},
      {"file://localhost/etc", 4, ""},
  };
  for (const HostCase& c : cases) {
    const ParseResult result = parse(c.input);
    ASSERT_TRUE(result.ok() && result.url().host) << c.input;
    EXPECT_EQ(result.url().host->index(), c.kind) << c.input;
    EXPECT_EQ(api::hostname(result.url()), c.hostname) << c.input;
  }
}

TEST(UrlParser, WindowsDriveLettersInFileUrls) {
  const Url base = parse("file:///C:/dir/file").url();
  EXPECT_EQ(serialise(parse("file:///C|/a/../../..", nullptr).url()), "file:///C:/");
  EXPECT_EQ(serialise(parse("/x", &base).url()), "file:///C:/x");
  EXPECT_EQ(serialise(parse("..", &base).url()), "file:///C:/");
  EXPECT_EQ(serialise(parse("file:d:", nullptr).url()), "file:///d:");
}

// Bytes of every kind give a URL or a failure, and a URL's serialisation
// reads back as itself. (The fuzzer goes much further.)
TEST(UrlParser, ArbitraryBytesParseOrFailAndSerialiseStably) {
  const std::string alphabet = std::string("/\\:@[]%.?#\t 09afxAF+-~", 22) +
                               std::string("\0\x7F\x80\xC3\xA9\xE2\x80\x8D\xF0\xFF", 10);
  const char* prefixes[] = {"", "http://", "file:", "sc://", "sc:", "https://[", "http://0x"};
  std::mt19937 random(20261214);
  for (int round = 0; round < 20000; ++round) {
    std::string input = prefixes[round % 7];
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) input.push_back(alphabet[random() % alphabet.size()]);
    const ParseResult first = parse(input);
    if (!first.ok()) continue;
    const std::string href = serialise(first.url());
    const ParseResult second = parse(href);
    ASSERT_TRUE(second.ok()) << "input " << ::testing::PrintToString(input) << " href " << href;
    EXPECT_EQ(serialise(second.url()), href) << ::testing::PrintToString(input);
  }
}

TEST(UrlParser, DisplayLeavesOutUserInformationAndNothingElse) {
  const struct {
    const char* input;
    const char* shown;
  } cases[] = {
      {"http://accounts.google.com.signin@127.0.0.1:8080/a?b#c", "http://127.0.0.1:8080/a?b#c"},
      {"https://user:secret@example.com/", "https://example.com/"},
      {"https://:secret@example.com/", "https://example.com/"},
      {"https://%40evil.example@good.example/", "https://good.example/"},
      {"https://example.com/@not-user-information", "https://example.com/@not-user-information"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  for (const auto& c : cases) {
    const ParseResult result = parse(c.input);
    ASSERT_TRUE(result.ok()) << c.input;
    EXPECT_EQ(serialise_for_display(result.url()), c.shown) << c.input;
  }
}

}  // namespace
}  // namespace talvio::url
