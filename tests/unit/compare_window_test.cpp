// The compare window on the fake platform: its panes' labels and profiles,
// what it refuses, what it leaves out, and a pane closed or moved out.
#include <gtest/gtest.h>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/tab_commands.h"
#include "chrome_test_support.h"
#include "windows/compare_window.h"

namespace talvio::windows {
namespace {

using chrome::testing::ChromeTest;
using chrome::testing::ScratchFolder;

class CompareWindowTest : public ChromeTest {
 protected:
  ScratchFolder data;
  static CompareTool tool(const std::string& id) {
    return {{id, "Tool " + id, "https://" + id + ".example/"}, ""};
  }
  Result<CompareOpened> open(std::vector<CompareTool> tools, std::vector<double> widths = {}) {
    return open_compare_window(chrome, data.root(), {std::move(tools), std::move(widths), {}}, {});
  }
  std::vector<std::string> pane_folders() {
    std::vector<std::string> folders;
    const auto panes = entry(kCompareLabel).compare->panes;
    for (const auto& pane : panes) {
      folders.push_back(fake.view(pane.tab)->options.profile_folder.value_or(""));
    }
    return folders;
  }
};

TEST_F(CompareWindowTest, EachPaneIsItsToolsSiteInItsToolsProfileAndAllAreShown) {
  auto opened = open({tool("a"), tool("b"), tool("c")});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->left_out.empty());
  EXPECT_EQ(fake.window(kCompareLabel)->options.title, "Talvio \u2014 Compare: Tool a, Tool b, Tool c");
  const auto profiles = data.root() / "profiles";
  EXPECT_EQ(pane_folders(), (std::vector<std::string>{(profiles / "a").string(), (profiles / "b").string(),
                                                      (profiles / "c").string()}));
  int right = -1;
  const auto panes = entry(kCompareLabel).compare->panes;
  for (const auto& pane : panes) {
    auto view = fake.view(pane.tab);
    // A website's view: never a home tab's label, never a bridge.
    EXPECT_EQ(pane.tab.find("-tab-home-"), std::string::npos);
    EXPECT_EQ(view->options.identity, platform::Identity::Site);
    EXPECT_TRUE(view->visible) << pane.tab;
    EXPECT_GT(view->options.bounds.x, right);
    right = view->options.bounds.x + view->options.bounds.width;
  }
  // The bar lies across the whole window, under the panes.
  EXPECT_EQ(fake.view("compare-bar")->options.bounds.height, chrome::kWindowSize.height);
}

TEST_F(CompareWindowTest, TakesNoTabsButItsPanes) {
  ASSERT_TRUE(open({tool("a"), tool("b")}));
  for (const char* kind : {"site", "home"}) {
    auto tab = chrome::chrome_add_tab(chrome, kCompareLabel, kind, "https://other.example/");
    ASSERT_FALSE(tab) << kind;
    EXPECT_EQ(tab.error(), chrome::kComparePanesOnly);
  }
  EXPECT_EQ(entry(kCompareLabel).tabs.size(), 2u);
}

TEST_F(CompareWindowTest, LeavesOutWhatCannotBeShownAndSaysSo) {
  struct Case {
    const char* name;
    std::vector<CompareTool> tools;
    std::vector<double> widths;
    std::vector<std::string> left_out;
    std::size_t panes;
  };
  const std::vector<Case> cases = {
      {"five tools", {tool("a"), tool("b"), tool("c"), tool("d"), tool("e")}, {},
       {"Only four tools fit side by side: Tool e left out."}, 4},
      {"a tool twice", {tool("a"), tool("b"), tool("a")}, {}, {}, 2},
      {"a bad address", {tool("a"), tool("b"), {{"c", "C", "javascript:alert(1)"}, ""}}, {},
       {"C: Refusing to open 'javascript:alert(1)': only http and https links are allowed here, not 'javascript:'."}, 2},
      {"widths that do not add up", {tool("a"), tool("b")}, {0.9, 0.9},
       {"The stored widths did not add up: the panes share the width equally."}, 2},
      {"widths of another count", {tool("a"), tool("b")}, {1},
       {"The stored widths did not add up: the panes share the width equally."}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open(c.tools, c.widths);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->left_out, c.left_out);
    EXPECT_EQ(entry(kCompareLabel).compare->panes.size(), c.panes);
    EXPECT_EQ(entry(kCompareLabel).compare->left_out, c.left_out);
    ASSERT_TRUE(fake.destroy_window(kCompareLabel));
  }
}

TEST_F(CompareWindowTest, RefusesFewerThanTwoToolsAndASecondWindow) {
  auto one = open({tool("a"), {{"../b", "B", "https://b.example/"}, ""}});
  ASSERT_FALSE(one);
  EXPECT_TRUE(one.error().starts_with("Choose two to four tools to compare."));
  EXPECT_FALSE(fake.window(kCompareLabel));
  ASSERT_TRUE(open({tool("a"), tool("b")}));
  auto again = open({tool("c"), tool("d")});
  ASSERT_FALSE(again);
  EXPECT_EQ(entry(kCompareLabel).compare->panes.front().tool_id, "a");
}

TEST_F(CompareWindowTest, ClosingOrMovingOutAPaneLeavesTheOthersAndRetitles) {
  ASSERT_TRUE(open({tool("a"), tool("b"), tool("c")}, {0.5, 0.25, 0.25}));
  const auto panes = entry(kCompareLabel).compare->panes;
  ASSERT_TRUE(close_pane(chrome, kCompareLabel, panes[1].tab));
  EXPECT_FALSE(fake.view(panes[1].tab));
  EXPECT_EQ(fake.window(kCompareLabel)->options.title, "Talvio \u2014 Compare: Tool a, Tool c");
  // The shares left are made to add up again, in their proportion.
  const auto shares = entry(kCompareLabel).compare->shares;
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_NEAR(shares[0], 2.0 / 3, 1e-9);
  ASSERT_TRUE(pane_to_own_window(chrome, data.root(), kCompareLabel, panes[0].tab));
  EXPECT_EQ(fake.view("tool-a-tab-site-1")->options.profile_folder, (data.root() / "profiles" / "a").string());
  EXPECT_EQ(entry(kCompareLabel).compare->panes.size(), 1u);
  // The last pane closed takes the window with it.
  ASSERT_TRUE(close_pane(chrome, kCompareLabel, panes[2].tab));
  EXPECT_FALSE(fake.window(kCompareLabel));
}

}  // namespace
}  // namespace talvio::windows
