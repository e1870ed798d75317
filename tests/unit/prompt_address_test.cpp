// A tool's prompt address: the template's one place filled with the prompt,
// percent-encoded, and checked as a web address.
#include <gtest/gtest.h>

#include "windows/prompt_address.h"

namespace talvio::windows {
namespace {

TEST(PromptAddress, ExpandsTheOnePlaceWithTheEncodedPrompt) {
  struct Case {
    const char* name;
    std::string address_template;
    std::string prompt;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"query", "https://chat.example/?q={prompt}", "hello world", "https://chat.example/?q=hello%20world"},
      {"path", "https://chat.example/ask/{prompt}", "a/b", "https://chat.example/ask/a%2Fb"},
      {"fragment", "https://chat.example/#{prompt}", "x#y", "https://chat.example/#x%23y"},
      {"other parameters kept", "https://chat.example/s?q={prompt}&hints=search", "a&b=c",
       "https://chat.example/s?q=a%26b%3Dc&hints=search"},
      {"unreserved kept", "https://chat.example/?q={prompt}", "AZaz09-._~", "https://chat.example/?q=AZaz09-._~"},
      {"plus and percent", "https://chat.example/?q={prompt}", "1+1 100%", "https://chat.example/?q=1%2B1%20100%25"},
      {"markup and quotes", "https://chat.example/?q={prompt}", "<b>\"'`", "https://chat.example/?q=%3Cb%3E%22%27%60"},
      {"right to left, as UTF-8", "https://chat.example/?q={prompt}", "\u05e9\u05dc",
       "https://chat.example/?q=%D7%A9%D7%9C"},
      {"line breaks", "https://chat.example/?q={prompt}", "a\nb\r\n", "https://chat.example/?q=a%0Ab%0D%0A"},
      {"empty prompt", "https://chat.example/?q={prompt}", "", "https://chat.example/?q="},
  };
  for (const auto& c : cases) {
    auto expanded = expand_prompt_address(c.address_template, c.prompt);
    ASSERT_TRUE(expanded) << c.name << ": " << expanded.error();
    EXPECT_EQ(*expanded, c.expected) << c.name;
  }
}

TEST(PromptAddress, RefusesTemplatesThatCouldLetThePromptChooseWhereItGoes) {
  struct Case {
    const char* name;
    std::string address_template;
    std::string prompt;
  };
  const std::vector<Case> cases = {
      {"no place", "https://chat.example/?q=", "x"},
      {"two places", "https://chat.example/?q={prompt}&r={prompt}", "x"},
      {"in the host", "https://{prompt}.example/", "x"},
      {"as the host", "https://{prompt}/", "chat.example"},
      {"as the whole address", "{prompt}", "https://chat.example/"},
      {"before the scheme", "{prompt}://chat.example/", "https"},
      {"not a web address", "javascript:alert({prompt})", "1"},
      {"a local address", "talvio://localhost/index.html?q={prompt}", "x"},
      {"file", "file:///etc/{prompt}", "passwd"},
      {"too long", "https://chat.example/?q={prompt}", std::string(kMaxPromptAddressBytes, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(expand_prompt_address(c.address_template, c.prompt)) << c.name;
  }
}

}  // namespace
}  // namespace talvio::windows
