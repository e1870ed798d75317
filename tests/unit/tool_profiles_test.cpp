// The profile folders of added accounts: which ids are copies, a fresh folder
// per copy, and a deletion that refuses everything but a copy's own folder.
#include <gtest/gtest.h>

#include <fstream>

#include "chrome/zoom_levels.h"
#include "chrome_test_support.h"
#include "windows/tool_profiles.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

namespace fs = std::filesystem;
using chrome::testing::ChromeTest;
using chrome::testing::ScratchFolder;

TEST(CopyId, OnlyAnOriginalThenANumberFromTwo) {
  struct Case {
    std::string id;
    bool copy;
  };
  const std::vector<Case> cases = {
      {"chatgpt_2", true},  {"claude-ai_17", true}, {"chatgpt", false},   {"chatgpt_1", false},
      {"chatgpt_0", false}, {"chatgpt_02", false},  {"chatgpt_", false},  {"_2", false},
      {"a_b_2", false},     {"chatgpt_2x", false},  {"chatgpt_1234567890", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_copy_id(c.id), c.copy) << c.id;
}

TEST(AccountMarker, AColourAShortTextOrNone) {
  struct Case {
    std::string marker;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", true},          {"#2f7fd8", true},  {"#2F7FD8", true},          {"\xF0\x9F\x92\xBC", true},
      {"#2f7fd", false},   {"#2f7fdz", false}, {"red", true},              {std::string(129, 'x'), false},
      {"a\nb", false},    {"#2f7fd8;x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(check_account_marker(c.marker)), c.ok) << c.marker;
  EXPECT_EQ(tool_id_of_window("tool-chatgpt_2").value(), "chatgpt_2");
  EXPECT_FALSE(tool_id_of_window("browser"));
  EXPECT_FALSE(tool_id_of_window("tool-game-snake"));
  EXPECT_FALSE(tool_id_of_window("tool-a/b"));
}

class ToolProfilesTest : public ChromeTest {
 protected:
  ScratchFolder data;
  fs::path folder(const std::string& id) { return data.root() / "profiles" / id; }
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
};

TEST_F(ToolProfilesTest, MakesAFreshFolderOnlyWhereNothingIs) {
  EXPECT_EQ(make_copy_folder(data.root(), "chatgpt_2").value(), true);
  EXPECT_TRUE(fs::is_directory(folder("chatgpt_2")));
  write(folder("chatgpt_2") / "cookies.sqlite", "old sign-in");
  EXPECT_EQ(make_copy_folder(data.root(), "chatgpt_2").value(), false);
  EXPECT_TRUE(fs::exists(folder("chatgpt_2") / "cookies.sqlite"));
  fs::create_symlink("/nowhere", folder("chatgpt_3"));
  EXPECT_EQ(make_copy_folder(data.root(), "chatgpt_3").value(), false) << "a dangling link is something";
  EXPECT_FALSE(make_copy_folder(data.root(), "chatgpt")) << "a catalog id is not a copy";
}

TEST_F(ToolProfilesTest, DeletesACopysFolderWithEverythingInIt) {
  write(folder("chatgpt_2") / "storage" / "data.db", "signed in");
  write(folder("chatgpt") / "cookies.sqlite", "the original's");
  fs::create_symlink(folder("chatgpt"), folder("chatgpt_2") / "link-out");
  ASSERT_TRUE(delete_copy_folder(fake, data.root(), "chatgpt_2"));
  EXPECT_FALSE(fs::exists(folder("chatgpt_2")));
  EXPECT_TRUE(fs::exists(folder("chatgpt") / "cookies.sqlite")) << "a link inside is not followed";
  EXPECT_TRUE(delete_copy_folder(fake, data.root(), "chatgpt_9")) << "no folder: nothing to delete";
}

TEST_F(ToolProfilesTest, RefusalsDeleteNothing) {
  write(folder("chatgpt") / "cookies.sqlite", "x");
  write(folder("chatgpt_2") / "cookies.sqlite", "x");
  write(data.root() / "elsewhere" / "keep", "x");
  fs::create_directory_symlink(data.root() / "elsewhere", folder("chatgpt_3"));
  write(folder("chatgpt_4"), "a file, not a folder");
  ASSERT_TRUE(chrome_open_window(chrome, "tool-chatgpt_2", "Talvio", "https://one.example/", std::nullopt));
  struct Case {
    std::string id;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"chatgpt", "Only an added account's data folder can be deleted; 'chatgpt' is not one."},
      {"../chatgpt_2", "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."},
      {"x/chatgpt_2", "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."},
      {"..", "The tool id must be 1 to 255 ASCII letters, digits, '-' or '_'."},
      {"chatgpt_2", "The window of 'chatgpt_2' is open; close it before deleting its data. Nothing was deleted."},
      {"chatgpt_3", "The data folder of 'chatgpt_3' is a symbolic link; nothing was deleted."},
      {"chatgpt_4", "The data of 'chatgpt_4' is not a folder; nothing was deleted."},
  };
  const auto before = data.contents();
  for (const auto& c : cases) {
    auto status = delete_copy_folder(fake, data.root(), c.id);
    ASSERT_FALSE(status) << c.id;
    EXPECT_EQ(status.error(), c.error) << c.id;
  }
  EXPECT_EQ(data.contents(), before);
}

TEST_F(ToolProfilesTest, AskedToCloseTheWindowItClosesItThenDeletes) {
  write(folder("chatgpt_2") / "cookies.sqlite", "x");
  ASSERT_TRUE(chrome_open_window(chrome, "tool-chatgpt_2", "Talvio", "https://one.example/", std::nullopt));
  ASSERT_TRUE(delete_copy_folder(fake, data.root(), "chatgpt_2", true));
  EXPECT_FALSE(fake.window_exists("tool-chatgpt_2"));
  EXPECT_FALSE(fs::exists(folder("chatgpt_2")));
}

TEST_F(ToolProfilesTest, AProfilesFolderThatIsALinkIsRefused) {
  ScratchFolder elsewhere;
  write(elsewhere.root() / "chatgpt_2" / "keep", "x");
  fs::create_directory_symlink(elsewhere.root(), data.root() / "profiles");
  auto status = delete_copy_folder(fake, data.root(), "chatgpt_2");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "The profiles folder is a symbolic link; nothing was deleted.");
  EXPECT_TRUE(fs::exists(elsewhere.root() / "chatgpt_2" / "keep"));
}

TEST_F(ToolProfilesTest, WaitsForTheEngineToLetGo) {
  write(folder("chatgpt_2") / "cookies.sqlite", "x");
  fake.set_profile_in_use(folder("chatgpt_2").string(), true);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(folder("chatgpt_2"))) << "not deleted while the engine holds it";
    fake.set_profile_in_use(folder("chatgpt_2").string(), false);
  });
  EXPECT_TRUE(delete_copy_folder(fake, data.root(), "chatgpt_2"));
  release.join();
  EXPECT_FALSE(fs::exists(folder("chatgpt_2")));
}

TEST_F(ToolProfilesTest, ClearingAsksTheEngineThenReloadsTheWindow) {
  write(folder("chatgpt") / "cookies.sqlite", "x");
  open_with_tabs("tool-chatgpt", 2);
  std::thread worker([&] { ASSERT_TRUE(clear_tool_data(state, fake, data.root(), "chatgpt")); });
  worker.join();
  EXPECT_EQ(fake.cleared_profiles(), std::vector<std::string>{folder("chatgpt").string()});
  for (const auto& tab : entry("tool-chatgpt").tabs) EXPECT_EQ(fake.view(tab.label)->reloads, 1) << tab.label;
  EXPECT_FALSE(clear_tool_data(state, fake, data.root(), "a/b"));
}

TEST_F(ToolProfilesTest, ZoomResetForgetsTheLevelAndResetsTheOpenWindow) {
  fs::create_directories(folder("chatgpt"));
  ASSERT_TRUE(state.zoom_levels().remember(folder("chatgpt"), chrome::kWholeProfile, 1.5));
  ASSERT_TRUE(chrome_open_window(chrome, "tool-chatgpt", "Talvio", "https://one.example/", folder("chatgpt")));
  const std::string tab = entry("tool-chatgpt").tabs.front().label;
  ASSERT_TRUE(fake.set_zoom(tab, 1.5));
  ASSERT_TRUE(reset_tool_zoom(chrome, data.root(), "chatgpt"));
  EXPECT_DOUBLE_EQ(fake.view(tab)->zoom, 1.0);
  chrome::ZoomLevels fresh;
  EXPECT_DOUBLE_EQ(fresh.level(folder("chatgpt"), chrome::kWholeProfile), 1.0);
  EXPECT_TRUE(reset_tool_zoom(chrome, data.root(), "never-opened"));
  EXPECT_FALSE(fs::exists(folder("never-opened"))) << "no folder made to remember nothing";
}

TEST_F(ToolProfilesTest, TheWindowKeepsItsAccountMarkerAndTakesANewOne) {
  ASSERT_TRUE(open_tool_window(chrome, data.root(), {"chatgpt_2", "ChatGPT (2)", "https://one.example/", "#2f7fd8"}));
  EXPECT_EQ(account_marker_of(state, "tool-chatgpt_2"), "#2f7fd8");
  ASSERT_TRUE(open_tool_window(chrome, data.root(), {"chatgpt_2", "ChatGPT (2)", "https://one.example/", "x"}));
  EXPECT_EQ(account_marker_of(state, "tool-chatgpt_2"), "x");
  EXPECT_FALSE(open_tool_window(chrome, data.root(), {"gemini_2", "G", "https://one.example/", "#bad"}));
  EXPECT_FALSE(fake.window_exists("tool-gemini_2"));
}

TEST_F(ToolProfilesTest, SizeCountsFilesNotLinks) {
  write(folder("chatgpt_2") / "a", std::string(1000, 'x'));
  write(folder("chatgpt_2") / "sub" / "b", std::string(24, 'x'));
  write(data.root() / "big", std::string(5000, 'x'));
  fs::create_symlink(data.root() / "big", folder("chatgpt_2") / "link");
  EXPECT_EQ(tool_data_size(data.root(), "chatgpt_2").value(), 1024u);
  EXPECT_EQ(tool_data_size(data.root(), "never-opened").value(), 0u);
}

}  // namespace
}  // namespace talvio::windows
