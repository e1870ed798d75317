// validate_web_url: the one check of web addresses, with its three messages.
#include <gtest/gtest.h>

#include <string>

#include "url/validate.h"
#include "url_test_support.h"

namespace talvio::url {
namespace {

// One row of the table. `expected` is compared with whichever side the result holds, so `ok`
// decides whether it is read as an address or as the whole message. `name` becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct ValidateCase {
  const char* name;
  std::string input;
  bool ok;
  std::string expected;  // the normalised address, or the message
};

// Callers pass the text as the message quotes it, not the raw input: "  example.com  " is expected
// back as "example.com", and undecodable bytes as U+FFFD.
std::string not_valid(const std::string& text, const std::string& description) {
  return "'" + text + "' is not a valid URL (" + description + ").";
}

// `scheme` comes without its colon and in lower case, while `text` keeps its own spelling:
// "DATA:text/html,hi" is quoted as typed but refused as 'data:'.
std::string refused(const std::string& text, const std::string& scheme) {
  return "Refusing to open '" + text + "': only http and https links are allowed here, not '" +
         scheme + ":'.";
}

class ValidateWebUrl : public ::testing::TestWithParam<ValidateCase> {};

// The outcome is asserted before the text, so an address is never compared with a message. The
// conditional reads only the side that exists, also when printing a mismatch.
TEST_P(ValidateWebUrl, GivesTheAddressOrTheMessage) {
  const ValidateCase& c = GetParam();
  const Result<std::string> result = validate_web_url_text(c.input);
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? result.value() : result.error());
  EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected);
}

// Replacement characters are counted per broken sequence, not per byte: \xE2\x82 is one cut-off
// three-byte sequence and gives one U+FFFD, while \xC0\x80 gives two. In a path each becomes
// %EF%BF%BD. Port 65536 is the first value that no longer fits in 16 bits.
const ValidateCase kCases[] = {
    // Nothing there.
    {"empty", "", false, "No URL was provided."},
    {"ascii_spaces", " \t\r\n ", false, "No URL was provided."},
    {"unicode_spaces", "\u00A0\u2003\u3000\u2028", false, "No URL was provided."},
    // Accepted, in the parser's serialisation.
    {"bare_host_gains_slash", "http://example.com", true, "http://example.com/"},
    {"capital_scheme", "HTTPS://Example.COM/Path", true, "https://example.com/Path"},
    {"spaces_around", "  https://example.com/a?b#c  ", true, "https://example.com/a?b#c"},
    {"unicode_spaces_around", "\u3000\u00A0https://example.com/\u2029\u0085", true,
     "https://example.com/"},
    {"international_domain", "https://b\u00FCcher.example/", true, "https://xn--bcher-kva.example/"},
    {"default_port_dropped", "http://example.com:80/x", true, "http://example.com/x"},
    {"dot_segments", "https://example.com/a/./b/../c", true, "https://example.com/a/c"},
    {"ipv4_number", "http://0x7f.1/", true, "http://127.0.0.1/"},
    {"ipv6", "http://[0:0::1]:8080/", true, "http://[::1]:8080/"},
    {"inner_spaces_encoded", "https://example.com/a b", true, "https://example.com/a%20b"},
    // Not a URL: the quoted text is the trimmed text.
    {"bare_host_between_spaces", "  example.com  ", false,
     not_valid("example.com", "relative URL without a base")},
    {"empty_host", "http://", false, not_valid("http://", "empty host")},
    {"empty_host_after_credentials", "https://user@/", false, not_valid("https://user@/", "empty host")},
    {"port_too_large", "http://example.com:65536/", false,
     not_valid("http://example.com:65536/", "invalid port number")},
    {"port_not_a_number", "http://example.com:8o/", false,
     not_valid("http://example.com:8o/", "invalid port number")},
    {"ipv4_out_of_range", "http://1.2.3.256/", false,
     not_valid("http://1.2.3.256/", "invalid IPv4 address")},
    {"ipv6_unclosed", "http://[::1/", false, not_valid("http://[::1/", "invalid IPv6 address")},
    {"forbidden_domain_character", "http://exa%mple.com/", false,
     not_valid("http://exa%mple.com/", "invalid domain character")},
    {"joiner_in_domain", "http://a\u200Db.example/", false,
     not_valid("http://a\u200Db.example/", "invalid international domain name")},
    // Parsed, but not a web address.
    {"ftp", "ftp://example.com/file.txt", false, refused("ftp://example.com/file.txt", "ftp")},
    {"javascript", " javascript:alert(1) ", false, refused("javascript:alert(1)", "javascript")},
    {"file", "file:///etc/passwd", false, refused("file:///etc/passwd", "file")},
    {"data_capitals", "DATA:text/html,hi", false, refused("DATA:text/html,hi", "data")},
    {"websocket", "wss://example.com/", false, refused("wss://example.com/", "wss")},
    // Bytes that are not UTF-8 read as U+FFFD, in the address and in the message.
    {"invalid_utf8_in_path", "http://example.com/\xFF\xC3", true,
     "http://example.com/%EF%BF%BD%EF%BF%BD"},
    {"invalid_utf8_alone", "\xC0\x80", false,
     not_valid("\uFFFD\uFFFD", "relative URL without a base")},
    {"invalid_utf8_in_host", "http://ex\xE2\x82mple.com/", false,
     not_valid("http://ex\uFFFDmple.com/", "invalid international domain name")},
};

// The generator names each test after its row; without it a failure would show only the row's
// index.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateWebUrl, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Scheme and host come out in lower case, but user name and password keep their capitals. Port
// 8080 stays because it is not the default for http, and the trailing space is trimmed before it
// could reach the fragment.
TEST(ValidateWebUrlResult, IsTheParsedUrl) {
  const Result<Url> result = validate_web_url("  HTTP://User:Pw@Example.com:8080/a?q#f ");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->scheme, "http");
  EXPECT_EQ(result->username, "User");
  EXPECT_EQ(result->password, "Pw");
  EXPECT_EQ(serialise_host(*result->host), "example.com");
  EXPECT_EQ(result->port, 8080);
  EXPECT_EQ(result->query, "q");
  EXPECT_EQ(result->fragment, "f");
}

// The view is 2^32 + 1 bytes long, one byte past 4 GB. The quoted beginning consists of zero
// bytes, so the test searches for the message from its closing quote on.
TEST(ValidateWebUrlResult, RefusesMoreThanFourGigabytes) {
  const testing::HugeZeroText huge;
  // A machine that cannot map the range says nothing about the check, so the test is skipped, not
  // failed.
  if (!huge.mapped()) GTEST_SKIP() << "could not reserve address space";
  const Result<Url> result = validate_web_url(huge.view());
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("' is not a valid URL (URLs more than 4 GB are not supported)."),
            std::string::npos);
  EXPECT_LT(result.error().size(), 200u) << "the message quotes only the beginning";
}

// White space has to be recognised by decoded character: U+0085 is the two bytes C2 85, so the
// byte 85 alone must survive. The space inside "a b" stays, as only the ends are trimmed.
TEST(TrimUnicodeWhiteSpace, RemovesOnlyWhiteSpaceAtTheEnds) {
  EXPECT_EQ(trim_unicode_white_space("\u2000a b\u205F"), "a b");
  EXPECT_EQ(trim_unicode_white_space("\u200Ba\u200B"), "\u200Ba\u200B");  // zero width space is not white space
  EXPECT_EQ(trim_unicode_white_space("\x85"), "\x85");  // a lone continuation byte is not U+0085
}

}  // namespace
}  // namespace talvio::url
