// open_panel and close_panel as the command table carries them.
#include <gtest/gtest.h>

#include "panel/panel.h"
#include "platform/fake/fake_window_system.h"
#include "shell/command_table.h"

namespace talvio::shell {
namespace {

struct Call {
  std::string command, window, args;
  std::string error;  // empty: resolves with null
};

TEST(PanelCommands, DecodeTheirArgumentsAndReachThePanel) {
  auto table = build_command_table();
  ASSERT_TRUE(table) << table.error();
  platform::FakeWindowSystem fake;
  platform::WindowOptions browser;
  browser.label = "browser";
  ASSERT_TRUE(fake.create_window(browser));
  AppContext app{"/tmp/talvio-panel-command-test", fake};

  const Call calls[] = {
      {"open_panel", "browser", R"({"kind":"Notes","anchor":"top"})", "open_panel: unknown panel kind"},
      {"open_panel", "browser", R"({"kind":"notes","anchor":"left"})", "open_panel: unknown anchor"},
      {"open_panel", "panel", R"({"kind":"notes","anchor":"top"})", ""},
      {"close_panel", "panel", "", ""},
      {"open_panel", "browser", R"({"kind":"fx","anchor":"top"})", ""},
      {"close_panel", "panel", "", ""},
  };
  for (const auto& call : calls) {
    const Command* command = table->find(call.command);
    ASSERT_NE(command, nullptr) << call.command;
    auto args = decode_args(*command, call.args);
    ASSERT_TRUE(args) << args.error();
    CommandContext context{app, call.window, call.window};
    auto result = command->handler(context, *args);
    EXPECT_EQ(result.ok(), call.error.empty()) << call.command << " " << call.args;
    if (result) {
      EXPECT_EQ(*result, nlohmann::json(nullptr));
    } else {
      EXPECT_EQ(result.error(), call.error);
    }
  }
  // The fx call opened the panel; the last close hid it again.
  auto panel = fake.window(panel::kPanelLabel);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(fake.view(panel::kPanelLabel)->uri, "talvio://localhost/panel.html?kind=fx&from=browser");

  for (const char* missing : {R"({"kind":"notes"})", R"({"anchor":"top"})", R"({"kind":1,"anchor":"top"})"}) {
    EXPECT_FALSE(decode_args(*table->find("open_panel"), missing)) << missing;
  }
}

}  // namespace
}  // namespace talvio::shell
