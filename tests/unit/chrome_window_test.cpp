// The custom-chrome window construction, its rollback, layout, window events
// and the handlers installed on tab views.
#include <gtest/gtest.h>

#include <limits>

#include "chrome/tab_commands.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

using platform::Rect;
using platform::WindowEvent;

TEST_F(ChromeTest, OpenWindowBuildsFramelessWindowWithBarAndFirstSiteTab) {
  ASSERT_TRUE(chrome_open_window(chrome, "tool-x", "Talvio \u2014 X", " https://X.example ", "/data/profiles/x"));

  auto window = fake.window("tool-x");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->options.title, "Talvio \u2014 X");
  EXPECT_EQ(window->options.inner_size, (platform::Size{1200, 800}));
  EXPECT_EQ(window->options.min_inner_size, (platform::Size{760, 400}));
  EXPECT_FALSE(window->options.decorated);
  EXPECT_TRUE(window->options.resizable);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);

  EXPECT_EQ(view_labels("tool-x"), (std::vector<std::string>{"tool-x-bar", "tool-x-tab-site-1"}));
  auto bar = fake.view("tool-x-bar");
  EXPECT_EQ(bar->options.page.kind, platform::PageAddress::Kind::Local);
  EXPECT_EQ(bar->options.page.value, "chrome_bar.html");
  EXPECT_EQ(bar->options.bounds, (Rect{0, 0, 1200, 44}));
  EXPECT_EQ(bar->options.identity, platform::Identity::Engine);

  auto tab = fake.view("tool-x-tab-site-1");
  EXPECT_EQ(tab->options.page.kind, platform::PageAddress::Kind::Web);
  EXPECT_EQ(tab->options.page.value, "https://x.example/");
  EXPECT_EQ(tab->options.identity, platform::Identity::Site);
  EXPECT_EQ(tab->options.profile_folder, "/data/profiles/x");
  EXPECT_EQ(tab->options.bounds, (Rect{0, 44, 1200, 756}));
  EXPECT_TRUE(tab->visible);
  EXPECT_TRUE(tab->focused);

  WindowEntry e = entry("tool-x");
  EXPECT_EQ(e.tabs, (std::vector<TabRecord>{{"tool-x-tab-site-1", ""}}));
  EXPECT_EQ(e.active, "tool-x-tab-site-1");
  EXPECT_EQ(e.data_folder, std::filesystem::path("/data/profiles/x"));
  EXPECT_EQ(e.next_tab_number, 2u);
}

TEST_F(ChromeTest, WindowIsShownOnlyOnceItsViewsAreInPlace) {
  ASSERT_TRUE(chrome_open_window(chrome, "browser", "Talvio", "https://a.example/", std::nullopt));
  EXPECT_FALSE(fake.window("browser")->options.visible);  // created hidden
  auto calls = calls_of({"create_window", "add_web_view", "set_window_event_handler", "show_window",
                         "focus_window"});
  EXPECT_EQ(calls, (std::vector<std::string>{"create_window browser", "add_web_view browser-bar",
                                             "add_web_view browser-tab-site-1",
                                             "set_window_event_handler browser", "show_window browser",
                                             "focus_window browser"}));
  EXPECT_FALSE(fake.view("browser-tab-site-1")->options.profile_folder);  // the default profile
  EXPECT_FALSE(entry("browser").data_folder);
}

TEST_F(ChromeTest, FailedConstructionLeavesNoWindowAndNoEntry) {
  struct Case {
    const char* name;
    std::function<void(platform::FakeWindowSystem&)> arrange;
    std::string address;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"window", [](auto& f) { f.fail_operation("create_window", "no display"); }, "https://a.example/",
       "window: no display"},
      {"size", [](auto& f) { f.fail_operation("inner_size", "gone"); }, "https://a.example/", "no window size"},
      {"bar", [](auto& f) { f.fail_operation_on("add_web_view", "w-bar", "no engine"); }, "https://a.example/",
       "top bar: no engine"},
      {"tab view", [](auto& f) { f.fail_operation_on("add_web_view", "w-tab-site-1", "no engine"); },
       "https://a.example/", "tab webview: no engine"},
      {"bad address", [](auto&) {}, "ftp://a.example/",
       "Refusing to open 'ftp://a.example/': only http and https links are allowed here, not 'ftp:'."},
      {"no address", [](auto&) {}, "   ", "No URL was provided."},
      {"event handler", [](auto& f) { f.fail_operation("set_window_event_handler", "no handler"); },
       "https://a.example/", "window: no handler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeWindowSystem f;
    ChromeState s;
    Chrome ch{f, s};
    c.arrange(f);
    auto status = chrome_open_window(ch, "w", "Talvio", c.address, std::nullopt);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.error);
    EXPECT_FALSE(f.window_exists("w"));
    EXPECT_TRUE(f.web_views("w").empty());
    auto entries = s.entries().lock();
    ASSERT_TRUE(entries);
    EXPECT_TRUE((*entries)->empty());
  }
}

TEST_F(ChromeTest, OpenWindowNeverTouchesAnOpenWindowOfTheSameLabel) {
  open_with_tabs("browser", 2);
  auto status = chrome_open_window(chrome, "browser", "Talvio", "https://b.example/", std::nullopt);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "window: a window labelled 'browser' already exists");
  EXPECT_TRUE(fake.window_exists("browser"));
  EXPECT_EQ(tab_labels("browser"), (std::vector<std::string>{"browser-tab-site-1", "browser-tab-site-2"}));
  EXPECT_EQ(entry("browser").next_tab_number, 3u);
}

TEST_F(ChromeTest, PoisonedStateBuildsNothing) {
  state.entries().mark_broken();
  auto status = chrome_open_window(chrome, "browser", "Talvio", "https://a.example/", std::nullopt);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "chrome state poisoned");
  EXPECT_TRUE(fake.window_labels().empty());
}

TEST_F(ChromeTest, LayoutFollowsResizeAndScaleChange) {
  open_with_tabs("browser", 2);
  struct Case {
    platform::Size size;
    int tab_height;
  };
  const std::vector<Case> cases = {{{900, 500}, 456}, {{900, 45}, 1}, {{900, 44}, 1}, {{900, 20}, 1},
                                   {{1200, 800}, 756}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.height);
    fake.fire_window_event("browser", {WindowEvent::Kind::Resized, c.size, 1});
    EXPECT_EQ(fake.view("browser-bar")->options.bounds, (Rect{0, 0, c.size.width, 44}));
    for (const char* tab : {"browser-tab-site-1", "browser-tab-site-2"}) {
      EXPECT_EQ(fake.view(tab)->options.bounds, (Rect{0, 44, c.size.width, c.tab_height}));
    }
  }
  ASSERT_TRUE(fake.set_inner_size("browser", {1000, 600}));
  fake.fire_window_event("browser", {WindowEvent::Kind::ScaleChanged, {}, 2});
  EXPECT_EQ(fake.view("browser-tab-site-2")->options.bounds, (Rect{0, 44, 1000, 556}));
}

// The engine draws the bar's page larger by the desktop's text size, so the
// bar grows with it to keep its page's height; the tabs give it the room, and
// a change of size lays windows out again.
TEST_F(ChromeTest, TheBarGrowsWithTheDesktopTextSize) {
  struct Case {
    const char* name;
    double text_scale;
    int bar_height;
    platform::Size least;  // the window's least size, in page pixels as far as a new window's size allows
  };
  const std::vector<Case> cases = {{"normal", 1, 44, {760, 400}},      {"large", 1.25, 55, {950, 500}},
                                   {"150 %", 1.5, 66, {1140, 600}},    {"very large", 4, 176, {1200, 800}},
                                   {"small", 0.8, 35, {608, 320}},
                                   {"no number", std::numeric_limits<double>::quiet_NaN(), 44, {760, 400}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string window = std::string("tool-") + std::to_string(&c - cases.data());
    fake.set_desktop_text_scale(c.text_scale);
    ASSERT_TRUE(chrome_open_window(chrome, window, "T", "https://a.example/", std::nullopt));
    ASSERT_TRUE(chrome_add_tab(chrome, window, "home", std::nullopt));
    EXPECT_EQ(fake.view(window + "-bar")->options.bounds, (Rect{0, 0, 1200, c.bar_height}));
    EXPECT_EQ(fake.window(window)->options.min_inner_size, c.least);
    for (const auto& tab : {window + "-tab-site-1", window + "-tab-home-2"}) {
      EXPECT_EQ(fake.view(tab)->options.bounds, (Rect{0, c.bar_height, 1200, 800 - c.bar_height}));
    }
  }
  // Back to normal text: the window lays out again on the event the desktop's change brings.
  fake.set_desktop_text_scale(1);
  fake.fire_window_event("tool-2", {WindowEvent::Kind::ScaleChanged, {}, 1});
  EXPECT_EQ(fake.view("tool-2-bar")->options.bounds, (Rect{0, 0, 1200, 44}));
  EXPECT_EQ(fake.window("tool-2")->options.min_inner_size, (platform::Size{760, 400}));
  EXPECT_EQ(fake.view("tool-2-tab-home-2")->options.bounds, (Rect{0, 44, 1200, 756}));
}

TEST_F(ChromeTest, LayoutWithPoisonedStatePlacesOnlyTheBar) {
  open_with_tabs("browser", 1);
  state.entries().mark_broken();
  fake.fire_window_event("browser", {WindowEvent::Kind::Resized, {700, 500}, 1});
  EXPECT_EQ(fake.view("browser-bar")->options.bounds, (Rect{0, 0, 700, 44}));
  EXPECT_EQ(fake.view("browser-tab-site-1")->options.bounds, (Rect{0, 44, 1200, 756}));
}

TEST_F(ChromeTest, DestroyedWindowLosesItsEntryAndStartsAgainAtTabOne) {
  open_with_tabs("tool-a", 3);
  ASSERT_TRUE(fake.destroy_window("tool-a"));
  EXPECT_FALSE(has_entry("tool-a"));
  auto tab = chrome_add_tab(chrome, "tool-a", "site", "https://a.example/");
  ASSERT_FALSE(tab);
  EXPECT_EQ(tab.error(), "window is not open");

  ASSERT_TRUE(chrome_open_window(chrome, "tool-a", "Talvio \u2014 A", "https://a.example/", std::nullopt));
  EXPECT_EQ(tab_labels("tool-a"), (std::vector<std::string>{"tool-a-tab-site-1"}));
}

TEST_F(ChromeTest, TitleHandlerKeepsAtMostAThousandCharacters) {
  open_with_tabs("browser", 1);
  const std::string e_acute = "\xc3\xa9";
  std::string huge;
  for (int i = 0; i < 2000; ++i) huge += e_acute;
  fake.fire_title_changed("browser-tab-site-1", huge);
  std::string kept;
  for (std::size_t i = 0; i < kMaxTitleCharacters; ++i) kept += e_acute;
  EXPECT_EQ(entry("browser").tabs[0].title, kept);  // 1,000 characters, never half of one

  fake.fire_title_changed("browser-tab-site-1", std::string(20'000'000, 'x'));
  EXPECT_EQ(entry("browser").tabs[0].title, std::string(kMaxTitleCharacters, 'x'));
}

TEST_F(ChromeTest, TitleHandlerKeepsTheTabsTitle) {
  open_with_tabs("browser", 2);
  fake.fire_title_changed("browser-tab-site-1", "First page");
  EXPECT_EQ(entry("browser").tabs[0].title, "First page");
  EXPECT_EQ(entry("browser").tabs[1].title, "");

  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  fake.fire_title_changed("browser-tab-home-3", "Talvio");
  EXPECT_EQ(entry("browser").tabs[2].title, "Talvio");
}

TEST_F(ChromeTest, TitleHandlerSkipsGoneRecordsAndPoisonedState) {
  // A closed tab's handler in a window that lives on: the other tabs keep
  // their titles and no record comes back.
  open_with_tabs("browser", 2);
  auto closed_tab_handler = fake.view("browser-tab-site-1")->options.on_title_changed;
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-1"));
  fake.fire_title_changed("browser-tab-site-2", "Second");
  closed_tab_handler("after close");
  EXPECT_EQ(entry("browser").tabs, (std::vector<TabRecord>{{"browser-tab-site-2", "Second"}}));

  // A closed window's handler makes no entry again.
  auto closed_window_handler = fake.view("browser-tab-site-2")->options.on_title_changed;
  ASSERT_TRUE(fake.close_window("browser"));
  closed_window_handler("after close");
  EXPECT_FALSE(has_entry("browser"));

  // With the state poisoned the record is left as it was.
  open_with_tabs("browser", 1);
  fake.fire_title_changed("browser-tab-site-1", "Before");
  state.entries().mark_broken();
  fake.fire_title_changed("browser-tab-site-1", "ignored");
  state.entries().clear_broken();
  EXPECT_EQ(entry("browser").tabs[0].title, "Before");
}

TEST(NewWindowBudget, AFewPerSecondPerView) {
  NewWindowBudget budget;
  const auto start = NewWindowBudget::Clock::now();
  for (std::size_t i = 0; i < kMaxNewWindowsPerSecond; ++i) EXPECT_TRUE(budget.take("a", start)) << i;
  EXPECT_FALSE(budget.take("a", start + std::chrono::milliseconds(999)));
  EXPECT_TRUE(budget.take("b", start));
  // A second later the budget is whole again; refused tries do not count.
  const auto later = start + std::chrono::milliseconds(1000);
  for (std::size_t i = 0; i < kMaxNewWindowsPerSecond; ++i) EXPECT_TRUE(budget.take("a", later)) << i;
  EXPECT_FALSE(budget.take("a", later));
}

TEST_F(ChromeTest, HomeTabsOpenNoPopUps) {
  open_with_tabs("browser", 1);
  // Home tabs are our own page: they get no pop-up handler.
  auto home = chrome_add_tab(chrome, "browser", "home", std::nullopt);
  ASSERT_TRUE(home);
  ASSERT_TRUE(fake.view(*home));
  EXPECT_FALSE(fake.view(*home)->options.on_popup);
}

TEST_F(ChromeTest, BringToFrontRaisesAndThenDropsAlwaysOnTop) {
  ASSERT_TRUE(fake.create_window(window_named("browser")));
  ASSERT_TRUE(fake.minimize_window("browser"));
  fake.clear_calls();
  bring_to_front(fake, "browser");
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"restore_window browser", "show_window browser",
                                                    "set_always_on_top browser", "focus_window browser",
                                                    "set_always_on_top browser"}));
  auto window = fake.window("browser");
  EXPECT_FALSE(window->minimized);
  EXPECT_TRUE(window->focused);
  EXPECT_FALSE(window->options.keep_above);
}

TEST_F(ChromeTest, BringToFrontGoesOnAfterFailedSteps) {
  ASSERT_TRUE(fake.create_window(window_named("browser")));
  fake.fail_operation("restore_window", "no");
  fake.fail_operation("show_window", "no");
  bring_to_front(fake, "browser");
  EXPECT_TRUE(fake.window("browser")->focused);
}

}  // namespace
}  // namespace talvio::chrome::testing
