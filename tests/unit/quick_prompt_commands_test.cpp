// send_quick_prompt as the command table carries it: a tool with a prompt
// address opens (or, open, loads) it; a prompt too long for an address goes
// in through the composer; the tool is remembered as the last used.
#include <gtest/gtest.h>

#include <future>

#include "chrome/chrome_state.h"
#include "chrome_test_support.h"
#include "platform/fake/fake_window_system.h"
#include "shell/command_table.h"
#include "windows/prompt_address.h"
#include "windows/quick_prompt.h"

namespace talvio::shell {
namespace {

using chrome::testing::ScratchFolder;

constexpr const char* kTab = "tool-srch-tab-site-1";

class QuickPromptCommandsTest : public ::testing::Test {
 protected:
  // Off the test's thread, which the fake takes for the main loop.
  Result<OrderedJson> send(const std::string& prompt) {
    const Command* command = table->find("send_quick_prompt");
    nlohmann::json args = {{"tool", {{"id", "srch"}, {"name", "Search"}, {"url", "https://srch.example/"},
                                     {"promptUrl", "https://srch.example/s?q={prompt}"}}},
                           {"prompt", prompt},
                           {"sendAtOnce", false}};
    auto decoded = decode_args(*command, args.dump());
    EXPECT_TRUE(decoded) << decoded.error();
    return std::async(std::launch::async, [&] {
             CommandContext context{app, windows::kQuickPromptLabel, windows::kQuickPromptLabel};
             return command->handler(context, *decoded);
           }).get();
  }

  Result<CommandTable> table = build_command_table();
  platform::FakeWindowSystem fake;
  ScratchFolder data;
  AppContext app{data.root(), fake};
};

TEST_F(QuickPromptCommandsTest, APromptAddressOpensTheToolThenLoadsInItsOpenWindow) {
  ASSERT_TRUE(table) << table.error();
  ASSERT_TRUE(windows::show_quick_prompt(fake));
  auto first = send("one two");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (OrderedJson{{"outcome", "address"}}));
  EXPECT_EQ(fake.current_uri(kTab).value(), "https://srch.example/s?q=one%20two");
  EXPECT_FALSE(fake.window(windows::kQuickPromptLabel)->visible);
  auto second = send("three & four");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(fake.current_uri(kTab).value(), "https://srch.example/s?q=three%20%26%20four");
  EXPECT_EQ(fake.window_labels().size(), 2u) << "the one tool window is reused";
  auto last = windows::process_quick_prompt_state().last_tool();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->id, "srch");
  EXPECT_EQ(last->name, "Search");
}

TEST_F(QuickPromptCommandsTest, APromptTooLongForAnAddressGoesInThroughTheComposer) {
  ASSERT_TRUE(table) << table.error();
  const std::string prompt(windows::kMaxPromptAddressBytes, 'a');
  std::string given;
  fake.set_isolated_evaluator([&](const std::string&, const std::string&, const std::string&,
                                  const nlohmann::json& arguments) {
    given = arguments.at("prompt").get<std::string>();
    return Result<nlohmann::json>(nlohmann::json("filled"));
  });
  auto sent = send(prompt);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(*sent, (OrderedJson{{"outcome", "filled"}}));
  EXPECT_EQ(given, prompt);
  EXPECT_EQ(fake.current_uri(kTab).value(), "https://srch.example/");
}

}  // namespace
}  // namespace talvio::shell
