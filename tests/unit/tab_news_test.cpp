// News instead of polling: every change the top bar, the window strip and the
// Windows view show reaches them as news, and nothing else does.
#include <gtest/gtest.h>

#include <atomic>

#include "chrome/tab_commands.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

class TabNewsTest : public ChromeTest {
 protected:
  std::atomic<int> list_news{0};

  void SetUp() override {
    state.set_window_list_listener([this] { ++list_news; });
    // Three site tabs, the third in front, and a home tab behind.
    open_with_tabs("browser", 3);
    ASSERT_TRUE(chrome_add_background_tab(chrome, "browser", "https://behind.example/"));
    ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-3"));
    ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-2"));  // one to reopen
    state.wait_for_threads();
  }

  int bar_news() {
    const auto bar = fake.view("browser-bar");
    if (!bar) return 0;
    return static_cast<int>(std::count_if(bar->scripts.begin(), bar->scripts.end(), [](const std::string& script) {
      return script.find("\"chrome-tabs\"") != std::string::npos;
    }));
  }
};

TEST_F(TabNewsTest, EachChangeIsToldToThePagesThatShowIt) {
  struct Row {
    const char* name;
    std::function<void()> change;
    bool bar;   // the window's top bar hears "chrome-tabs"
    bool list;  // the pages listing the open windows hear of it
  };
  const std::vector<Row> rows = {
      {"a page's new title", [this] { fake.fire_title_changed("browser-tab-site-1", "Inbox (3)"); }, true,
       false},
      {"the same title again", [this] { fake.fire_title_changed("browser-tab-site-1", "Inbox (3)"); }, false,
       false},
      // The lists show the title of the tab in front ("(3) Inbox" gives a count).
      {"the front page's new title", [this] { fake.fire_title_changed("browser-tab-site-3", "(2) Chat"); }, true,
       true},
      {"the front page's same title again", [this] { fake.fire_title_changed("browser-tab-site-3", "(2) Chat"); },
       false, false},
      {"a page committed to another address",
       [this] { fake.fire_load_committed("browser-tab-site-1", "https://one.example/next"); }, true, false},
      {"a page moved within itself",
       [this] { fake.fire_page_moved("browser-tab-site-1", "https://one.example/next#part"); }, true, false},
      {"a tab added in front", [this] { (void)chrome_add_tab(chrome, "browser", "home", std::nullopt); },
       true, true},
      {"a tab added behind",
       [this] { (void)chrome_add_background_tab(chrome, "browser", "https://later.example/"); }, true, true},
      {"another tab with another title brought to the front",
       [this] { (void)chrome_activate_tab(chrome, "browser", "browser-tab-site-1"); }, true, true},
      {"the tab in front brought to the front again",
       [this] { (void)chrome_activate_tab(chrome, "browser", "browser-tab-site-1"); }, true, false},
      {"a tab behind closed", [this] { (void)chrome_tab_close(chrome, "browser", "browser-tab-site-4"); },
       true, true},
      {"a closed tab reopened in its place", [this] { (void)chrome_reopen_closed_tab(chrome, "browser"); },
       true, true},
      {"a tab behind put to sleep",
       [this] { (void)put_tab_to_sleep(chrome, "browser", "browser-tab-site-3", SleepCause::Asked); }, true,
       true},
      {"a sleeping tab brought to the front and woken",
       [this] { (void)chrome_activate_tab(chrome, "browser", "browser-tab-site-3"); }, true, true},
      {"a tab's process ending",
       [this] { fake.fire_web_process_ended("browser-tab-site-1", platform::WebProcessEnd::Crashed); }, true,
       true},
      {"another window opened",
       [this] { (void)chrome_open_window(chrome, "tool-a", "Talvio — A", "https://a.example/", std::nullopt); },
       false, true},
      {"a window closed from outside", [this] { (void)fake.close_window("tool-a"); }, false, true},
  };
  for (const auto& row : rows) {
    const int bar_before = bar_news();
    const int list_before = list_news;
    row.change();
    state.wait_for_threads();
    EXPECT_EQ(bar_news() > bar_before, row.bar) << row.name;
    EXPECT_EQ(list_news > list_before, row.list) << row.name;
  }
}

TEST_F(TabNewsTest, TheFrontTitleIsTheSiteTabInFront) {
  fake.fire_title_changed("browser-tab-site-1", "(5) Behind");
  fake.fire_title_changed("browser-tab-site-3", "(2) In front");
  EXPECT_EQ(front_site_title(state, "browser"), "(2) In front");
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  EXPECT_EQ(front_site_title(state, "browser"), "") << "a home tab in front has no site title";
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  EXPECT_EQ(front_site_title(state, "browser"), "(5) Behind");
  EXPECT_EQ(front_site_title(state, "tool-none"), "");
}

TEST_F(TabNewsTest, TheWindowListIsToldOnlyOnceTheClosedWindowIsGone) {
  ASSERT_TRUE(chrome_open_window(chrome, "tool-a", "Talvio — A", "https://a.example/", std::nullopt));
  std::vector<bool> listed_when_told;
  state.set_window_list_listener([&] { listed_when_told.push_back(fake.window_exists("tool-a")); });
  ASSERT_TRUE(fake.close_window("tool-a"));
  state.wait_for_threads();
  EXPECT_EQ(listed_when_told, std::vector<bool>{false});
}

TEST_F(TabNewsTest, NothingIsToldWhileNothingChanges) {
  const int bar_before = bar_news();
  const int list_before = list_news;
  (void)chrome_tabs(chrome, "browser");
  (void)window_asleep(state, "browser");
  state.wait_for_threads();
  EXPECT_EQ(bar_news(), bar_before);
  EXPECT_EQ(list_news, list_before);
}

}  // namespace
}  // namespace talvio::chrome::testing
