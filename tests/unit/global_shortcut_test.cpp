// The quick prompt's key on the fake window system: which texts are keys,
// what is stored, what the side bar is told in each case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "shell/global_shortcut.h"
#include "platform/fake/fake_window_system.h"

namespace talvio::shell {
namespace {

using platform::GlobalKey;
using platform::GlobalKeyResult;

TEST(ShortcutText, GoodAndBadKeys) {
  struct Case {
    const char* text;
    std::string shown;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"Ctrl+Alt+Space", "Ctrl+Alt+Space"},
      {"alt+ctrl+space", "Ctrl+Alt+Space"},
      {" Super + Shift + k ", "Shift+Super+K"},
      {"Control+F12", "Ctrl+F12"},
      {"meta+7", "Super+7"},
      {"Ctrl+Alt+Shift+Super+A", "Ctrl+Alt+Shift+Super+A"},
      {"Space", ""},            // no modifier: typing would be caught
      {"Shift+K", ""},          // Shift alone is typing too
      {"Ctrl+Ctrl+K", ""},      // twice
      {"Ctrl+Hyper+K", ""},
      {"Ctrl+Alt+", ""},
      {"Ctrl+Alt+Enter", ""},
      {"Ctrl+F0", ""},
      {"Ctrl+F13", ""},
      {"Ctrl+\xc3\xa9", ""},
      {"", ""},
      {"Ctrl+Alt+Space\n", ""},
  };
  for (const auto& c : cases) {
    auto key = parse_shortcut(c.text);
    if (c.shown.empty()) {
      EXPECT_FALSE(key) << c.text;
    } else {
      ASSERT_TRUE(key) << c.text << ": " << key.error();
      EXPECT_EQ(shortcut_text(*key), c.shown) << c.text;
    }
  }
  EXPECT_FALSE(parse_shortcut(std::string(100, 'x')));
}

class GlobalShortcutTest : public ::testing::Test {
 protected:
  static std::filesystem::path scratch_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvio-shortcut-XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }
  ~GlobalShortcutTest() override { std::filesystem::remove_all(folder); }

  std::string stored() {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  platform::FakeWindowSystem fake;
  std::filesystem::path folder = scratch_folder();
  std::filesystem::path file = folder / kShortcutFile;
  int pressed = 0;
  GlobalShortcut shortcut{fake, file, [this] { ++pressed; }};
};

TEST_F(GlobalShortcutTest, HoldsTheDefaultKeysAndAPressShowsThePrompt) {
  shortcut.start();
  EXPECT_EQ(fake.global_key(), parse_shortcut(kDefaultShortcut).value());
  EXPECT_TRUE(fake.press_global_key());
  EXPECT_EQ(pressed, 1);
  auto described = shortcut.describe();
  EXPECT_EQ(described["keys"], "Ctrl+Alt+Space");
  EXPECT_EQ(described["state"], "active");
  EXPECT_EQ(described["message"], "Ctrl+Alt+Space shows the quick prompt from any program.");
  EXPECT_EQ(described["command"], "talvio --quick-prompt");
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is stored until the person changes it";
}

TEST_F(GlobalShortcutTest, KeysNotHeldByTheProgramAreSaidInWordsWithTheCommand) {
  struct Case {
    GlobalKeyResult result;
    const char* state;
    const char* message;
  };
  const std::vector<Case> cases = {
      {GlobalKeyResult::Desktop, "desktop",
       "Your desktop keeps the quick prompt's key for Talvio. It may ask you to confirm Ctrl+Alt+Space; its keyboard "
       "settings show the key it gave, and change it."},
      {GlobalKeyResult::Taken, "taken",
       "Another program already uses Ctrl+Alt+Space, so Talvio cannot. Choose other keys, or bind this command to a "
       "key in your desktop's keyboard settings:"},
      {GlobalKeyResult::Unsupported, "unavailable",
       "This desktop does not let Talvio set a key of its own. Bind this command to a key in your desktop's keyboard "
       "settings:"},
  };
  for (const auto& c : cases) {
    fake.set_global_key_answer(c.result);
    shortcut.start();
    auto described = shortcut.describe();
    EXPECT_EQ(described["state"], c.state);
    EXPECT_EQ(described["message"], c.message);
    EXPECT_EQ(described["command"], "talvio --quick-prompt");
    EXPECT_FALSE(fake.press_global_key());
  }
}

TEST_F(GlobalShortcutTest, ChangedKeysAreStoredAndHeldAndComeBackAtTheNextStart) {
  shortcut.start();
  auto changed = shortcut.change("super+shift+k");
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ((*changed)["keys"], "Shift+Super+K");
  EXPECT_EQ(stored(), "Shift+Super+K\n");
  EXPECT_EQ(fake.global_key(), parse_shortcut("Shift+Super+K").value());

  GlobalShortcut later{fake, file, [] {}};
  later.start();
  EXPECT_EQ(later.describe()["keys"], "Shift+Super+K");
}

TEST_F(GlobalShortcutTest, BadKeysChangeNothing) {
  shortcut.start();
  ASSERT_TRUE(shortcut.change("Ctrl+Alt+K"));
  auto refused = shortcut.change("K");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "A shortcut needs Ctrl, Alt or Super, so that typing is never caught.");
  EXPECT_EQ(stored(), "Ctrl+Alt+K\n");
  EXPECT_EQ(shortcut.describe()["keys"], "Ctrl+Alt+K");
  EXPECT_EQ(fake.global_key(), parse_shortcut("Ctrl+Alt+K").value());
}

TEST_F(GlobalShortcutTest, AStoredFileThatIsNoKeyGivesTheDefaultAndIsLeftAsItWas) {
  { std::ofstream(file) << "\x01garbage\n"; }
  shortcut.start();
  EXPECT_EQ(shortcut.describe()["keys"], "Ctrl+Alt+Space");
  EXPECT_EQ(stored(), "\x01garbage\n");
}

}  // namespace
}  // namespace talvio::shell
