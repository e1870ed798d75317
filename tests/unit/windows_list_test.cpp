// list_open_windows and focus_window.
#include <gtest/gtest.h>

#include "chrome_test_support.h"
#include "platform/fake/fake_window_system.h"
#include "windows/window_list.h"

namespace talvio::windows {
namespace {

using chrome::testing::window_named;

class WindowListTest : public ::testing::Test {
 protected:
  platform::FakeWindowSystem fake;
  void open(const std::string& label, const std::string& title) {
    ASSERT_TRUE(fake.create_window(window_named(label, title)));
  }
};

TEST_F(WindowListTest, ListsBrowserAndToolWindowsByLabelBytes) {
  open("tool-zeta", "Talvio \u2014 Zeta");
  open("main", "Talvio Browser");
  open("tool-game-snake", "Talvio \u2014 Snake");
  open("panel", "");
  open("browser", "Talvio");
  open("tool-Alpha", "Talvio \u2014 Alpha");
  open("tool-a", "Talvio \u2014 A");
  open("tool-a-b", "Talvio \u2014 AB");
  open("other", "Something");

  std::vector<WindowListEntry> expected = {
      {"browser", "Browser", "browser"},   {"tool-Alpha", "Alpha", "tool"}, {"tool-a", "A", "tool"},
      {"tool-a-b", "AB", "tool"},         {"tool-game-snake", "Snake", "tool"},
      {"tool-zeta", "Zeta", "tool"},
  };
  EXPECT_EQ(list_open_windows(fake, "main"), expected);

  // The caller's own window is never listed.
  expected.erase(expected.begin());
  EXPECT_EQ(list_open_windows(fake, "browser"), expected);
  EXPECT_EQ(list_open_windows(fake, "panel").size(), 6u);
}

TEST_F(WindowListTest, OnlyTheDashboardOpenGivesAnEmptyList) {
  open("main", "Talvio Browser");
  EXPECT_TRUE(list_open_windows(fake, "main").empty());
  EXPECT_EQ(to_json(list_open_windows(fake, "main")).dump(), "[]");
}

TEST(DisplayName, StripsTheTitlePrefixByBytesOrFallsBackToTheId) {
  struct Case {
    const char* name;
    std::string label;
    Result<std::string> title;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"prefixed", "tool-claude-ai", std::string("Talvio \u2014 Claude"), "Claude"},
      {"empty name", "tool-x", std::string("Talvio \u2014 "), ""},
      {"changed title", "tool-x", std::string("Some page"), "x"},
      {"shorter than prefix", "tool-x", std::string("Talvio"), "x"},
      {"hyphen, not em dash", "tool-x", std::string("Talvio - X"), "x"},
      {"prefix twice", "tool-x", std::string("Talvio \u2014 Talvio \u2014 X"), "Talvio \u2014 X"},
      {"multibyte name", "tool-x", std::string("Talvio \u2014 \u00c4pfel"), "\u00c4pfel"},
      {"unreadable", "tool-game-snake", Result<std::string>(fail("gone")), "game-snake"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_name_of(c.label, c.title), c.expected) << c.name;
}

TEST_F(WindowListTest, EntriesAsJson) {
  open("browser", "Talvio");
  open("tool-x", "Talvio \u2014 X");
  // The text the page receives: members in the documented order.
  auto asleep = [](const std::string& label) { return label == "tool-x"; };
  auto activity = [](const std::string& label) { return std::string(label == "tool-x" ? "done" : "working"); };
  auto front_title = [](const std::string& label) { return std::string(label == "tool-x" ? "(3) \"X\"" : ""); };
  EXPECT_EQ(to_json(list_open_windows(fake, "main", asleep, activity, front_title)).dump(),
            R"([{"label":"browser","displayName":"Browser","kind":"browser","asleep":false,"activity":"working","title":""},)"
            R"({"label":"tool-x","displayName":"X","kind":"tool","asleep":true,"activity":"done","title":"(3) \"X\""}])");
  EXPECT_EQ(to_json(list_open_windows(fake, "main")).dump(),
            R"([{"label":"browser","displayName":"Browser","kind":"browser","asleep":false,"activity":"idle","title":""},)"
            R"({"label":"tool-x","displayName":"X","kind":"tool","asleep":false,"activity":"idle","title":""}])");
}

TEST_F(WindowListTest, FocusWindowMessages) {
  open("main", "Talvio Browser");
  open("panel", "");
  open("tool-x", "Talvio \u2014 X");
  struct Case {
    std::string label;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"main", "not a switchable window"},
      {"panel", "not a switchable window"},
      {"tool-x-bar", "window not found"},  // a tool-… label, but no such window
      {"browser-bar", "not a switchable window"},
      {"browser-tab-site-1", "not a switchable window"},
      {"", "not a switchable window"},
      {"Browser", "not a switchable window"},
      {"tool", "not a switchable window"},
      {"browser", "window not found"},
      {"tool-y", "window not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(focus_window(fake, c.label).error(), c.error) << c.label;
}

TEST_F(WindowListTest, FocusWindowRestoresShowsAndFocuses) {
  open("tool-x", "Talvio \u2014 X");
  ASSERT_TRUE(fake.minimize_window("tool-x"));
  ASSERT_TRUE(fake.hide_window("tool-x"));
  ASSERT_TRUE(focus_window(fake, "tool-x"));
  auto window = fake.window("tool-x");
  EXPECT_FALSE(window->minimized);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);
}

TEST_F(WindowListTest, FocusWindowStopsAtTheFirstFailingStep) {
  struct Case {
    const char* failing;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"restore_window", {"window_exists tool-x", "restore_window tool-x"}},
      {"show_window", {"window_exists tool-x", "restore_window tool-x", "show_window tool-x"}},
      {"focus_window", {"window_exists tool-x", "restore_window tool-x", "show_window tool-x", "focus_window tool-x"}},
  };
  for (const auto& c : cases) {
    platform::FakeWindowSystem f;
    ASSERT_TRUE(f.create_window(window_named("tool-x")));
    f.clear_calls();
    f.fail_operation(c.failing, "refused by the window manager");
    EXPECT_EQ(focus_window(f, "tool-x").error(), "refused by the window manager");
    EXPECT_EQ(f.calls(), c.calls) << c.failing;
  }
}

}  // namespace
}  // namespace talvio::windows
