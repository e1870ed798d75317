// The quick prompt window, where it goes, what it opens with, the last used
// tool it remembers, and the texts of "Ask … about this".
#include <gtest/gtest.h>

#include <fstream>

#include "chrome_test_support.h"
#include "platform/fake/fake_window_system.h"
#include "windows/quick_prompt.h"

namespace talvio::windows {
namespace {

using chrome::testing::ScratchFolder;

TEST(QuickPrompt, ShowsOneFramelessKeptAboveWindowWithOurPageCentredOnThePointersMonitor) {
  platform::FakeWindowSystem fake;
  fake.set_pointer_monitor(platform::Rect{1920, 0, 2560, 1440});
  ASSERT_TRUE(show_quick_prompt(fake, "first"));
  ASSERT_TRUE(show_quick_prompt(fake));
  EXPECT_EQ(fake.window_labels(), std::vector<std::string>{kQuickPromptLabel});
  auto window = fake.window(kQuickPromptLabel);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->options.decorated);
  EXPECT_TRUE(window->options.keep_above);
  EXPECT_TRUE(window->options.skip_taskbar);
  EXPECT_FALSE(window->options.keeps_program_running);
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->client_physical.x, 1920 + (2560 - kQuickPromptSize.width) / 2);
  auto view = fake.view(kQuickPromptLabel);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->options.page.kind, platform::PageAddress::Kind::Local);
  EXPECT_EQ(view->options.page.value, kQuickPromptPage);
  // Shown again, the loaded page hears it and reads its text afresh.
  ASSERT_EQ(view->scripts.size(), 1u);
  EXPECT_NE(view->scripts[0].find(kQuickPromptShowEvent), std::string::npos);
  EXPECT_EQ(process_quick_prompt_state().take_opening_text(), "");
}

TEST(QuickPrompt, CentresOnTheMonitorAtItsScale) {
  struct Case {
    const char* name;
    platform::Rect monitor;
    double scale;
    platform::Rect expected;
  };
  const std::vector<Case> cases = {
      {"plain", {0, 0, 1920, 1080}, 1, {660, 328, 600, 260}},
      {"second monitor", {1920, 0, 1920, 1080}, 1, {2580, 328, 600, 260}},
      {"doubled", {0, 0, 3840, 2160}, 2, {1320, 656, 1200, 520}},
      {"smaller than the window", {0, 0, 400, 200}, 1, {0, 0, 600, 260}},
      {"no scale", {0, 0, 1920, 1080}, 0, {660, 328, 600, 260}},
  };
  for (const auto& c : cases) EXPECT_EQ(centred_on(c.monitor, kQuickPromptSize, c.scale), c.expected) << c.name;
}

TEST(QuickPrompt, AFailedViewLeavesNoWindowBehind) {
  platform::FakeWindowSystem fake;
  fake.fail_operation("add_web_view", "no engine");
  EXPECT_FALSE(show_quick_prompt(fake));
  EXPECT_FALSE(fake.window_exists(kQuickPromptLabel));
  fake.clear_failures();
  EXPECT_TRUE(show_quick_prompt(fake));
  hide_quick_prompt(fake);
  EXPECT_FALSE(fake.window(kQuickPromptLabel)->visible);
}

TEST(QuickPrompt, QuotesASelectionAsTheSitesOwnText) {
  struct Case {
    const char* name;
    std::string selection;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", "the gap", "\"the gap\"\n"},
      {"blank lines around dropped", "\n\n  the gap \t\n", "\"the gap\"\n"},
      {"inner lines and tabs kept", "a\n\tb", "\"a\n\tb\"\n"},
      {"markup is only text", "<b onclick=\"x()\">", "\"<b onclick=\"x()\">\"\n"},
      {"controls dropped", std::string("a\x01\x1b[31mb\x7f", 10), "\"a[31mb\"\n"},
      {"right to left kept", "\u05e9\u05dc\u05d5\u05dd", "\"\u05e9\u05dc\u05d5\u05dd\"\n"},
      {"nothing", " \n ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_selection(c.selection), c.expected) << c.name;
  std::string huge(kMaxOpeningTextBytes, 'a');
  huge += "\u05e9";
  EXPECT_EQ(quoted_selection(huge).size(), kMaxOpeningTextBytes);
}

TEST(QuickPrompt, NamesTheToolToAskInTheMenu) {
  EXPECT_EQ(ask_about_label(std::nullopt), "Ask about this");
  EXPECT_EQ(ask_about_label(LastTool{"chatgpt", "ChatGPT"}), "Ask ChatGPT about this");
  EXPECT_EQ(ask_about_label(LastTool{"x", "\u202eEvil\nName"}), "Ask EvilName about this");
  EXPECT_EQ(ask_about_label(LastTool{"x", std::string(500, 'n')}), "Ask " + std::string(60, 'n') + " about this");
  EXPECT_EQ(ask_about_label(LastTool{"x", "\u200b"}), "Ask about this");
  // Before any was used: the dashboard's first tool, which the quick prompt offers first.
  const std::vector<ToolRequest> tools = {{"gemini", "Gemini", "https://gemini.example/"}, {"x", "X", "https://x.example/"}};
  EXPECT_EQ(ask_about_label(std::nullopt, tools), "Ask Gemini about this");
  EXPECT_EQ(ask_about_label(LastTool{"x", "X"}, tools), "Ask X about this");
}

TEST(QuickPrompt, RemembersTheLastUsedToolAcrossRunsAndSurvivesABadFile) {
  ScratchFolder folder;
  const auto file = folder.root() / "quick-prompt.json";
  {
    QuickPromptState state;
    state.set_last_tool_file(file);
    EXPECT_FALSE(state.last_tool());
    ASSERT_TRUE(state.remember_last_tool({"claude-ai", "Claude"}));
  }
  QuickPromptState later;
  later.set_last_tool_file(file);
  ASSERT_TRUE(later.last_tool());
  EXPECT_EQ(later.last_tool()->id, "claude-ai");
  EXPECT_EQ(later.last_tool()->name, "Claude");
  for (const char* bad : {"{", "[]", "{\"id\": 3, \"name\": \"x\"}", ""}) {
    std::ofstream(file, std::ios::trunc) << bad;
    QuickPromptState reader;
    reader.set_last_tool_file(file);
    EXPECT_FALSE(reader.last_tool()) << bad;
  }
}

}  // namespace
}  // namespace talvio::windows
