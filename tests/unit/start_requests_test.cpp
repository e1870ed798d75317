// What the running copy does with a later start's request, on the fake
// window system: the answer that start ends with, and the windows it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "chrome/chrome_state.h"
#include "platform/fake/fake_window_system.h"
#include "shell/start_requests.h"

namespace talvio::shell {
namespace {

using namespace std::chrono_literals;

class StartRequestsTest : public ::testing::Test {
 protected:
  platform::FakeWindowSystem fake;
  AppContext app{"/tmp/talvio-start-requests-test", fake};
  DashboardTools tools;
  int prompts_shown = 0;
  StartServices services{app, tools, nullptr, 20ms};

  bool has_window(const std::string& label) { return fake.window_exists(label); }
  std::vector<std::string> views_of(const std::string& window) {
    std::vector<std::string> out;
    for (const auto& view : fake.web_views(window)) out.push_back(view.label);
    return out;
  }
  StartAnswer open_tool(const std::string& id) { return answer_start({StartAction::OpenTool, {}, id}, services); }
};

TEST_F(StartRequestsTest, OpenFindsTheToolOnTheDashboard) {
  struct Case {
    const char* name;
    std::optional<std::vector<windows::ToolRequest>> list;  // empty: the dashboard never told
    std::string id;
    StartAnswer answer;
    bool window_opened;
  };
  const std::vector<windows::ToolRequest> rows = {{"mine", "Mine", "https://mine.example/"},
                                                  {"broken", "Broken", "javascript:alert(1)"}};
  const std::vector<Case> cases = {
      {"a tool of the rows", rows, "mine", {0, ""}, true},
      {"an id not on the rows", rows, "zz", {1, "talvio: no tool 'zz' on your dashboard\n"}, false},
      {"an id made safe to print", rows, "a\xe2\x80\xae" "b", {1, "talvio: no tool 'a?b' on your dashboard\n"}, false},
      {"an empty dashboard", std::vector<windows::ToolRequest>{}, "mine",
       {1, "talvio: no tool 'mine' on your dashboard\n"}, false},
      {"a dashboard that never loads", std::nullopt, "mine", {1, std::string("talvio: ") + kDashboardNotLoaded + "\n"},
       false},
  };
  for (const auto& c : cases) {
    tools.forget();
    if (c.list) tools.set(*c.list);
    EXPECT_EQ(open_tool(c.id), c.answer) << c.name;
    EXPECT_EQ(has_window("tool-mine"), c.window_opened) << c.name;
    if (has_window("tool-mine")) ASSERT_TRUE(fake.destroy_window("tool-mine"));
  }
}

TEST_F(StartRequestsTest, ARefusedAddressOnTheRowsIsReportedNotOpened) {
  tools.set({{"broken", "Broken <b>x</b>", "javascript:alert(1)"}});
  auto answer = open_tool("broken");
  EXPECT_EQ(answer.status, kExitFailed);
  EXPECT_TRUE(answer.message.starts_with("talvio: could not open Broken <b>x</b>: ")) << answer.message;
  EXPECT_FALSE(has_window("tool-broken"));
}

TEST_F(StartRequestsTest, OpenWaitsForADashboardStillLoadingAndMakesItsWindowAgain) {
  services.dashboard_wait = 30s;
  ASSERT_FALSE(has_window("main"));
  std::thread page([this] {
    while (!fake.window_exists("main")) std::this_thread::sleep_for(1ms);
    tools.set({{"mine", "Mine", "https://mine.example/"}});
  });
  EXPECT_EQ(open_tool("mine"), (StartAnswer{0, ""}));
  page.join();
  EXPECT_TRUE(has_window("main"));
  EXPECT_TRUE(has_window("tool-mine"));
}

TEST_F(StartRequestsTest, AddressesBecomeTabsAndTheOnesThatDoNotFitAreNamed) {
  std::vector<std::string> addresses;
  for (int i = 1; i <= 22; ++i) addresses.push_back("https://example.com/" + std::to_string(i));
  auto answer = answer_start({StartAction::OpenAddresses, addresses, ""}, services);
  EXPECT_EQ(answer.status, kExitFailed);
  EXPECT_EQ(answer.message,
            "talvio: could not open https://example.com/21: Too many tabs open in this window.\n"
            "talvio: could not open https://example.com/22: Too many tabs open in this window.\n");
  EXPECT_EQ(views_of("browser").size(), 1u + 20u);  // its top bar and 20 tabs
}

TEST_F(StartRequestsTest, QuickPromptGoesToItsOpenerElseTheDashboardComesForward) {
  EXPECT_EQ(answer_start({StartAction::QuickPrompt}, services), (StartAnswer{0, ""}));
  EXPECT_TRUE(has_window("main"));
  ASSERT_TRUE(fake.destroy_window("main"));
  services.show_quick_prompt = [this] { ++prompts_shown; };
  EXPECT_EQ(answer_start({StartAction::QuickPrompt}, services), (StartAnswer{0, ""}));
  EXPECT_EQ(prompts_shown, 1);
  EXPECT_FALSE(has_window("main"));
}

TEST_F(StartRequestsTest, NewBrowserWindowAddsAHomeTabEachTime) {
  for (int i = 0; i < 2; ++i) EXPECT_EQ(answer_start({StartAction::NewBrowserWindow}, services), (StartAnswer{0, ""}));
  auto views = views_of("browser");
  const auto homes = std::count_if(views.begin(), views.end(),
                                   [](const std::string& label) { return label.starts_with("browser-tab-home-"); });
  EXPECT_EQ(homes, 2);
}

}  // namespace
}  // namespace talvio::shell
