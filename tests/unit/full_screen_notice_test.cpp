// The notice of a page's own full screen: which origin it names, what it
// says, and that every entry shows it while every way out takes it away.
#include "chrome/full_screen_notice.h"

#include <gtest/gtest.h>

#include "chrome/tab_commands.h"
#include "chrome/window_tools.h"
#include "chrome_test_support.h"

namespace talvio::chrome {
namespace {

using testing::ChromeTest;

struct OriginRow {
  const char* name;
  std::string committed;
  std::string shown;
};

TEST(FullScreenNotice, NamesTheCommittedOriginByHostAndPort) {
  const std::string long_host = std::string(80, 'a') + ".accounts.example";
  const OriginRow rows[] = {
      {"http with a port", "http://127.0.0.1:8123/fake-bar", "127.0.0.1:8123"},
      {"https without one", "https://accounts.example/signin?next=/", "accounts.example"},
      {"the default port is left out", "https://accounts.example:443/", "accounts.example"},
      {"another port is kept", "https://accounts.example:8443/", "accounts.example:8443"},
      {"letter case as the parser gives it", "HTTP://Accounts.EXAMPLE/", "accounts.example"},
      {"user and password are not the site", "http://accounts.example@127.0.0.1:8123/", "127.0.0.1:8123"},
      {"a look-alike host in its ASCII form", "https://xn--ccounts-7va.example/", "xn--ccounts-7va.example"},
      {"a look-alike host spelt in Unicode", "https://\xc3\xa0""ccounts.example/", "xn--ccounts-7va.example"},
      {"IPv6", "http://[::1]:8123/", "[::1]:8123"},
      {"a blob names its page's origin", "blob:http://127.0.0.1:8123/0b8a-11", "127.0.0.1:8123"},
      {"about:blank has none", "about:blank", ""},
      {"data: has none", "data:text/html,<h1>accounts.example</h1>", ""},
      {"file: has none", "file:///home/person/accounts.example.html", ""},
      {"nothing committed yet", "", ""},
      {"not an address", "accounts.example is now full screen", ""},
      {"a long host keeps its end", "https://" + long_host + "/",
       "\u2026" + long_host.substr(long_host.size() - (kMaxNoticeOriginCharacters - 1))},
  };
  for (const auto& row : rows) EXPECT_EQ(notice_origin(row.committed), row.shown) << row.name;
  EXPECT_EQ(notice_origin("https://" + long_host + "/").size(), kMaxNoticeOriginCharacters - 1 + 3)
      << "64 characters, the ellipsis one of them";
}

TEST(FullScreenNotice, SaysWhoseAndHowToLeaveForAFewSeconds) {
  auto notice = full_screen_notice("http://127.0.0.1:8123/fake-bar");
  EXPECT_EQ(notice.title, "127.0.0.1:8123 is now full screen");
  EXPECT_EQ(notice.detail, "Press Esc to exit full screen");
  EXPECT_GE(notice.shown_for, std::chrono::seconds(2));
  EXPECT_LE(notice.shown_for, std::chrono::seconds(6));
  notice = full_screen_notice("about:blank");
  EXPECT_EQ(notice.title, "This page is now full screen");
  EXPECT_EQ(notice.detail, "Press Esc to exit full screen");
}

class FullScreenNoticeTest : public ChromeTest {
 protected:
  std::optional<platform::WindowNotice> notice() { return fake.window("browser")->notice; }
  unsigned shown() { return fake.window("browser")->notices_shown; }
};

TEST_F(FullScreenNoticeTest, EveryEntryShowsItAndLeavingTakesItAway) {
  open_with_tabs("browser", 2);
  fake.fire_load_committed("browser-tab-site-2", "http://127.0.0.1:8123/fake-bar");
  ASSERT_FALSE(notice());
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->title, "127.0.0.1:8123 is now full screen");
  EXPECT_EQ(shown(), 1u);
  fake.fire_full_screen("browser-tab-site-2", false);  // Escape
  EXPECT_FALSE(notice());
  // At once again, on the next click.
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->title, "127.0.0.1:8123 is now full screen");
  EXPECT_EQ(shown(), 2u);
}

TEST_F(FullScreenNoticeTest, NamesThePageCommittedNotTheOneOnItsWay) {
  open_with_tabs("browser", 2);
  fake.fire_load_committed("browser-tab-site-2", "http://127.0.0.1:8123/fake-bar");
  // The page starts loading the site it imitates and fills the screen first.
  ASSERT_TRUE(fake.navigate("browser-tab-site-2", platform::PageAddress::web("https://accounts.example/signin")));
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->title, "127.0.0.1:8123 is now full screen");
}

struct WayOut {
  const char* name;
  std::function<void(Chrome&, platform::FakeWindowSystem&, const std::string& window)> leave;
};

TEST_F(FullScreenNoticeTest, EveryWayOutTakesItAway) {
  const WayOut ways[] = {
      {"F11, then the engine's report",
       [](Chrome& chrome, platform::FakeWindowSystem& fake, const std::string& w) {
         toggle_full_screen(chrome, w);
         fake.fire_full_screen(w + "-tab-site-2", false);
       }},
      {"another tab in front",
       [](Chrome& chrome, platform::FakeWindowSystem& fake, const std::string& w) {
         ASSERT_TRUE(chrome_activate_tab(chrome, w, w + "-tab-site-1"));
         fake.fire_full_screen(w + "-tab-site-2", false);  // the engine's report, which changes nothing
       }},
      {"its tab closed",
       [](Chrome& chrome, platform::FakeWindowSystem&, const std::string& w) {
         ASSERT_TRUE(chrome_tab_close(chrome, w, w + "-tab-site-2"));
       }},
  };
  int n = 0;
  for (const auto& way : ways) {
    const std::string w = "browser" + std::to_string(++n);
    open_with_tabs(w, 2);
    fake.fire_load_committed(w + "-tab-site-2", "https://accounts.example/");
    fake.fire_full_screen(w + "-tab-site-2", true);
    ASSERT_TRUE(fake.window(w)->notice) << way.name;
    way.leave(chrome, fake, w);
    EXPECT_FALSE(fake.window(w)->notice) << way.name;
    EXPECT_EQ(fake.window(w)->notices_shown, 1u) << way.name;
  }
}

TEST_F(FullScreenNoticeTest, TheWindowsOwnFullScreenShowsNone) {
  open_with_tabs("browser", 1);
  toggle_full_screen(chrome, "browser");
  ASSERT_TRUE(fake.window("browser")->fullscreen);
  EXPECT_FALSE(notice());
  EXPECT_EQ(shown(), 0u);
}

}  // namespace
}  // namespace talvio::chrome
