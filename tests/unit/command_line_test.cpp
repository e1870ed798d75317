#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"

namespace talvio::shell {
namespace {

using Words = std::vector<std::string>;

StartRequest addresses(Words list) { return {StartAction::OpenAddresses, std::move(list), ""}; }
StartRequest tool(std::string id) { return {StartAction::OpenTool, {}, std::move(id)}; }
StartRequest only(StartAction action) { return {action, {}, ""}; }

Words many_addresses(std::size_t count) {
  Words out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("https://example.com/" + std::to_string(i));
  return out;
}

TEST(CommandLine, GoodCommandLines) {
  struct Case {
    const char* name;
    Words words;
    StartRequest expected;
  };
  const std::vector<Case> cases = {
      {"nothing shows the main window", {}, only(StartAction::Show)},
      {"help", {"--help"}, only(StartAction::Help)},
      {"short help", {"-h"}, only(StartAction::Help)},
      {"version", {"--version"}, only(StartAction::Version)},
      {"quick prompt", {"--quick-prompt"}, only(StartAction::QuickPrompt)},
      {"new browser window", {"--new-window"}, only(StartAction::NewBrowserWindow)},
      {"one address, normalised", {"HTTPS://Example.COM"}, addresses({"https://example.com/"})},
      {"addresses keep their order",
       {"http://a.test/x", "https://b.test/y?q=1#f"},
       addresses({"http://a.test/x", "https://b.test/y?q=1#f"})},
      {"the same address twice opens twice", {"https://a.test/", "https://a.test/"},
       addresses({"https://a.test/", "https://a.test/"})},
      {"white space around an address", {"  https://a.test/ "}, addresses({"https://a.test/"})},
      {"right-to-left text in an address", {"https://a.test/\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
       addresses({"https://a.test/%D7%A9%D7%9C%D7%95%D7%9D"})},
      {"open a tool", {"--open", "chatgpt"}, tool("chatgpt")},
      {"open a tool, joined form", {"--open=my_copy-2"}, tool("my_copy-2")},
      {"an id the dashboard will judge", {"--open", "no such tool"}, tool("no such tool")},
      {"the most addresses at once", many_addresses(kMaxAddressesAtOnce),
       addresses(many_addresses(kMaxAddressesAtOnce))},
  };
  for (const auto& c : cases) {
    auto parsed = parse_start_arguments(c.words);
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.name;
    // What the running copy is handed reads back as the same request.
    auto again = parse_start_arguments(start_arguments(*parsed));
    ASSERT_TRUE(again) << c.name << ": " << again.error();
    EXPECT_EQ(*again, *parsed) << c.name;
  }
}

TEST(CommandLine, BadCommandLinesAreRefusedInWords) {
  struct Case {
    const char* name;
    Words words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown option", {"--bogus"}, "unknown option '--bogus'"},
      {"a lone dash", {"-"}, "unknown option '-'"},
      {"GLib's own option is not ours", {"--gapplication-service"}, "unknown option '--gapplication-service'"},
      {"an unknown option is printed safely", {"--\xe2\x80\xae" "evil"}, "unknown option '--?evil'"},
      {"open without an id", {"--open"}, "--open needs the id of a tool on your dashboard"},
      {"open with an empty id", {"--open="}, "--open needs the id of a tool on your dashboard"},
      {"open followed by an option", {"--open", "--quick-prompt"}, "--open needs the id of a tool on your dashboard"},
      {"two tools", {"--open=a", "--open=b"}, "'--open' is given twice"},
      {"two actions", {"--quick-prompt", "--new-window"}, "'--new-window' cannot be combined with another option"},
      {"an address and an option", {"https://a.test/", "--quick-prompt"}, "addresses cannot be combined with another option"},
      {"a tool and an address", {"--open", "chatgpt", "https://a.test/"}, "addresses cannot be combined with another option"},
      {"not a web address", {"file:///etc/passwd"},
       "'file:///etc/passwd' is not a web address: "},
      {"no scheme", {"example.com"}, "'example.com' is not a web address: "},
      {"script address", {"javascript:alert(1)"}, "'javascript:alert(1)' is not a web address: "},
      {"a newline in an address", {"https://a.test/\nrm"}, "argument 1 holds a control character; nothing was opened"},
      {"an escape in a tool id", {"--open", "x\x1b[31m"}, "argument 2 holds a control character; nothing was opened"},
      {"a C1 control", {"https://a.test/\xc2\x9b"}, "argument 1 holds a control character; nothing was opened"},
      {"a line separator", {"--open=a\xe2\x80\xa8" "b"}, "argument 1 holds a control character; nothing was opened"},
      {"too many addresses", many_addresses(kMaxAddressesAtOnce + 1),
       "21 addresses given; at most 20 open at once, so nothing was opened"},
      {"thousands of addresses", many_addresses(5000),
       "5000 addresses given; at most 20 open at once, so nothing was opened"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_start_arguments(c.words);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_TRUE(parsed.error().starts_with(c.message)) << c.name << ": " << parsed.error();
  }
}

TEST(CommandLine, PrintableText) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain", "chatgpt", "chatgpt"},
      {"controls", "a\x1b[2Jb\n", "a?[2Jb?"},
      {"bidi override", "abc\xe2\x80\xae" "fdp.exe", "abc?fdp.exe"},
      {"bad bytes", "a\xff\xfe" "b", "a??b"},
      {"a real replacement character stays", "a\xef\xbf\xbd", "a\xef\xbf\xbd"},
      {"letters of other scripts stay", "\xd7\xa9\xd7\x9c", "\xd7\xa9\xd7\x9c"},
      {"long text is cut", std::string(100, 'x'), std::string(64, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.name;
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = help_text("Talvio");
  EXPECT_TRUE(help.starts_with(kUsageLine));
  for (const char* option : {"URL...", "--open TOOL", "--quick-prompt", "--new-window", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace talvio::shell
