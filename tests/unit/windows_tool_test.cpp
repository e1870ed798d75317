// open_tool_window: the id rule, the window it builds, and an open tool only
// brought forward.
#include <gtest/gtest.h>

#include <thread>

#include "chrome_test_support.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

using chrome::testing::ChromeTest;
using chrome::testing::ScratchFolder;
using chrome::testing::overlap_constructions;

// Each test gets a new fixture object from gtest, so the scratch folder and the inherited state
// start afresh. The helper hands back the Status unchecked, which lets a test assert success,
// failure or the exact error text.
class ToolWindowTest : public ChromeTest {
 protected:
  ScratchFolder data;
  Status open(const std::string& id, const std::string& name, const std::string& url) {
    return open_tool_window(chrome, data.root(), {id, name, url});
  }
};

TEST(ToolId, AcceptsPlainFolderNames) {
  // The last four are edge cases. "tab-homes", "tab_home_x" and "x-tab-hom" come close to the
  // refused "tab-home" but lack the whole dash-bounded word, and 255 characters is the longest
  // length allowed; 256 is refused in the next test.
  for (const std::string& id : std::vector<std::string>{"claude-ai", "A_b-9", "x", "game-snake", "tab-homes", "tab_home_x", "x-tab-hom",
                               std::string(255, 'a')}) {
    EXPECT_TRUE(check_tool_id(id)) << id;
  }
}

TEST_F(ToolWindowTest, RefusedIdsCreateNothing) {
  const std::string charset = "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'.";
  const std::string home = "The tool id would give the tool's tabs a home tab's label.";
  struct Case {
    std::string id;
    std::string error;
  };
  // The explicit length 3 keeps the NUL byte inside the id; without it the string would end at
  // "a", which is valid. The last group has "tab-home" bounded by a dash or by an end of the id.
  // With "x-tab-home-y" the first site tab would be "tool-x-tab-home-y-tab-site-1", which contains
  // the "-tab-home-" that marks a home tab's label.
  const std::vector<Case> cases = {
      {"", "The tool id is empty."},
      {"a/b", charset},
      {"..", charset},
      {"../../etc", charset},
      {"a\\b", charset},
      {std::string("a\0b", 3), charset},
      {std::string(10 * 1024, 'a'), charset},
      {std::string(256, 'a'), charset},
      {"caf\xc3\xa9", charset},
      {"a b", charset},
      {"a.b", charset},
      {"x-tab-home-y", home},
      {"-tab-home-", home},
      {"tab-home-x", home},
      {"tab-home", home},
      {"x-tab-home", home},
  };
  for (const auto& c : cases) {
    // Cutting the trace to 40 characters keeps a failure on the 10240-character id readable.
    SCOPED_TRACE(c.id.substr(0, 40));
    auto status = open(c.id, "Name", "https://tool.example/");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.error);
  }
  EXPECT_TRUE(fake.calls().empty());  // nothing looked up, nothing made
  EXPECT_TRUE(data.contents().empty());
}

TEST_F(ToolWindowTest, OpensTheToolInItsOwnWindowAndProfile) {
  // The spaces and capitals are deliberate: the page below must come out trimmed, with a
  // lower-case host and a trailing slash.
  ASSERT_TRUE(open("claude-ai", "Claude", "  https://Claude.AI  "));
  auto window = fake.window("tool-claude-ai");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->options.title, "Talvio \u2014 Claude");
  EXPECT_TRUE(window->focused);
  auto tab = fake.view("tool-claude-ai-tab-site-1");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->options.page.value, "https://claude.ai/");
  const auto folder = (data.root() / "profiles" / "claude-ai").string();
  EXPECT_EQ(tab->options.profile_folder, folder);
  EXPECT_EQ(entry("tool-claude-ai").data_folder, std::filesystem::path(folder));
  EXPECT_TRUE(fake.view("tool-claude-ai-bar"));

  // Later site tabs of the window use the same profile; home tabs do not.
  ASSERT_TRUE(chrome::chrome_add_tab(chrome, "tool-claude-ai", "site", "https://claude.ai/new"));
  // Tab numbers run on across kinds within a window: site 1, site 2, then home 3.
  EXPECT_EQ(fake.view("tool-claude-ai-tab-site-2")->options.profile_folder, folder);
  ASSERT_TRUE(chrome::chrome_add_tab(chrome, "tool-claude-ai", "home", std::nullopt));
  EXPECT_FALSE(fake.view("tool-claude-ai-tab-home-3")->options.profile_folder);
  // The web view makes the folder when it first uses it; this code never does.
  EXPECT_TRUE(data.contents().empty());
}

TEST_F(ToolWindowTest, TwoToolsGetTwoProfiles) {
  // Both tools use the same address, so the differing folders can only come from the ids.
  ASSERT_TRUE(open("a", "A", "https://same.example/"));
  ASSERT_TRUE(open("b", "B", "https://same.example/"));
  EXPECT_NE(fake.view("tool-a-tab-site-1")->options.profile_folder,
            fake.view("tool-b-tab-site-1")->options.profile_folder);
}

TEST_F(ToolWindowTest, EmptyNameGivesTheBarePrefixAsTitle) {
  ASSERT_TRUE(open("x", "", "https://x.example/"));
  EXPECT_EQ(fake.window("tool-x")->options.title, "Talvio \u2014 ");
}

TEST_F(ToolWindowTest, BadAddressesFailWithTheirTextAndCreateNothing) {
  struct Case {
    std::string url;
    std::string error;
  };
  // A lone space counts as no address at all, and a bare host such as "claude.ai" is refused, not
  // completed with a scheme.
  const std::vector<Case> cases = {
      {" ", "No URL was provided."},
      {"claude.ai", "'claude.ai' is not a valid URL (relative URL without a base)."},
      {"ftp://files.example/", "Refusing to open 'ftp://files.example/': only http and https links are allowed "
                               "here, not 'ftp:'."},
      {"javascript:alert(1)", "Refusing to open 'javascript:alert(1)': only http and https links are allowed "
                              "here, not 'javascript:'."},
      {"https://exa mple.com/", "'https://exa mple.com/' is not a valid URL (invalid domain character)."},
  };
  for (const auto& c : cases) {
    auto status = open("tool", "Tool", c.url);
    ASSERT_FALSE(status) << c.url;
    EXPECT_EQ(status.error(), c.error);
  }
  // All cases share the id "tool", so these checks after the loop cover every attempt at once.
  EXPECT_TRUE(fake.window_labels().empty());
  EXPECT_FALSE(has_entry("tool-tool"));
  EXPECT_TRUE(data.contents().empty());
}

TEST_F(ToolWindowTest, CapitalSchemeOpens) {
  ASSERT_TRUE(open("x", "X", "HTTPS://x.example/path"));
  EXPECT_EQ(fake.view("tool-x-tab-site-1")->options.page.value, "https://x.example/path");
}

TEST_F(ToolWindowTest, AnOpenToolIsOnlyBroughtForward) {
  ASSERT_TRUE(open("x", "X", "https://x.example/"));
  // Minimizing first gives the restore something to undo, and clearing the calls keeps those of
  // the first open out of the comparison below.
  ASSERT_TRUE(fake.minimize_window("tool-x"));
  fake.clear_calls();
  // Neither the name nor the address of the second request is used or checked.
  ASSERT_TRUE(open("x", "Other", "not an address"));
  // The creating operations are in the filter so that their absence from the expected list proves
  // nothing was built a second time.
  EXPECT_EQ(calls_of({"restore_window", "show_window", "focus_window", "create_window", "add_web_view",
                      "set_always_on_top"}),
            (std::vector<std::string>{"restore_window tool-x", "show_window tool-x", "focus_window tool-x"}));
  EXPECT_EQ(fake.window("tool-x")->options.title, "Talvio \u2014 X");
  EXPECT_FALSE(fake.window("tool-x")->minimized);
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1"}));
}

TEST_F(ToolWindowTest, BringingForwardFailsOnlyWhenFocusFails) {
  ASSERT_TRUE(open("x", "X", "https://x.example/"));
  // The faults are set after the first open, so they affect only the bringing forward. Failed
  // restore and show calls are tolerated, while the focus error is returned word for word.
  fake.fail_operation("restore_window", "cannot restore");
  fake.fail_operation("show_window", "cannot show");
  EXPECT_TRUE(open("x", "X", "https://x.example/"));
  fake.fail_operation("focus_window", "cannot focus");
  EXPECT_EQ(open("x", "X", "https://x.example/").error(), "cannot focus");
}

TEST_F(ToolWindowTest, ConstructionFailuresPassThroughAndLeaveNothing) {
  // Only the bar's web view fails. The error gains the "top bar: " prefix, and both the window and
  // its entry must be gone afterwards.
  fake.fail_operation_on("add_web_view", "tool-x-bar", "no engine");
  EXPECT_EQ(open("x", "X", "https://x.example/").error(), "top bar: no engine");
  EXPECT_FALSE(fake.window_exists("tool-x"));
  EXPECT_FALSE(has_entry("tool-x"));
}

TEST_F(ToolWindowTest, UnknownDataFolderFails) {
  // Called directly because the fixture's helper always passes the scratch folder's root.
  auto status = open_tool_window(chrome, "", {"x", "X", "https://x.example/"});
  EXPECT_EQ(status.error(), "the application data folder is unknown");
  EXPECT_TRUE(fake.window_labels().empty());
}

TEST_F(ToolWindowTest, OverlappingOpensOfOneToolBuildOneWindow) {
  Status a, b;
  // Each request writes to its own Status. Both must succeed although one window with one tab
  // results, so the request that does not build it must not report a failure.
  overlap_constructions(fake, [&] { a = open("x", "X", "https://x.example/"); },
                        [&] { b = open("x", "X", "https://x.example/"); });
  EXPECT_TRUE(a) << a.error();
  EXPECT_TRUE(b) << b.error();
  EXPECT_EQ(fake.window_labels(), (std::vector<std::string>{"tool-x"}));
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1"}));
}

}  // namespace
}  // namespace talvio::windows
