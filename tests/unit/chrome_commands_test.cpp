// The top bar's tab commands, chrome_home and open_browser.
#include <gtest/gtest.h>

#include <thread>

#include "chrome/tab_commands.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

TEST_F(ChromeTest, TabsListsEveryTabWithKindTitleAddressAndActive) {
  open_with_tabs("browser", 2);
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "site", "https://four.example/"));
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-home-3"));
  fake.fire_title_changed("browser-tab-site-1", "One");
  fake.set_page_uri("browser-tab-site-1", "HTTPS://One.Example:443/a/../b?q#f");
  fake.set_page_uri("browser-tab-site-2", "");                  // nothing loaded yet
  ASSERT_TRUE(fake.destroy_web_view("browser-tab-site-4"));     // view gone meanwhile

  auto tabs = chrome_tabs(chrome, "browser");
  ASSERT_TRUE(tabs);
  // The text the page receives: members in the documented order.
  EXPECT_EQ(tabs->dump(),
            R"([{"label":"browser-tab-site-1","kind":"site","title":"One","url":"https://one.example/b?q#f","active":false,"asleep":false,"activity":"idle"},)"
            R"({"label":"browser-tab-site-2","kind":"site","title":"","url":"","active":false,"asleep":false,"activity":"idle"},)"
            R"({"label":"browser-tab-home-3","kind":"home","title":"","url":"","active":true,"asleep":false,"activity":"idle"},)"
            R"({"label":"browser-tab-site-4","kind":"site","title":"","url":"","active":false,"asleep":false,"activity":"idle"}])");
}

TEST_F(ChromeTest, TabsRightAfterANewSiteTab) {
  open_with_tabs("browser", 1);
  auto label = chrome_tab_new(chrome, "browser", "site", "https://new.example");
  ASSERT_TRUE(label);
  auto tabs = chrome_tabs(chrome, "browser");
  ASSERT_TRUE(tabs);
  EXPECT_EQ((*tabs)[1]["label"], *label);
  EXPECT_EQ((*tabs)[1]["title"], "");
  EXPECT_EQ((*tabs)[1]["url"], "https://new.example/");
  EXPECT_EQ((*tabs)[1]["active"], true);
}

TEST_F(ChromeTest, CommandsOfAWindowWithoutEntryOrWithPoisonedState) {
  ASSERT_TRUE(fake.create_window(window_named("main")));
  auto check = [&](const std::string& error) {
    auto tabs = chrome_tabs(chrome, "main");
    EXPECT_EQ(tabs.error(), error);
    EXPECT_EQ(chrome_tab_new(chrome, "main", "home", std::nullopt).error(), error);
    EXPECT_EQ(chrome_tab_activate(chrome, "main", "main-tab-site-1").error(), error);
    EXPECT_EQ(chrome_tab_close(chrome, "main", "main-tab-site-1").error(), error);
    EXPECT_EQ(chrome_site_nav(chrome, "main", "reload", std::nullopt).error(), error);
  };
  check("not a Talvio top-bar window");
  state.entries().mark_broken();
  check("chrome state poisoned");
}

TEST_F(ChromeTest, TabNewReturnsTheLabelAndNullUrlMeansNone) {
  open_with_tabs("tool-t", 1);
  auto home = chrome_tab_new(chrome, "tool-t", "home", std::nullopt);
  ASSERT_TRUE(home);
  EXPECT_EQ(*home, "tool-t-tab-home-2");
  auto site = chrome_tab_new(chrome, "tool-t", "site", std::nullopt);
  EXPECT_EQ(site.error(), "no address");
  auto capital = chrome_tab_new(chrome, "tool-t", "Site", "https://a.example/");
  EXPECT_EQ(capital.error(), "unknown tab kind");
  EXPECT_EQ(entry("tool-t").active, "tool-t-tab-home-2");
}

TEST_F(ChromeTest, ClosingChoosesTheNextActiveTab) {
  struct Case {
    const char* name;
    int active;  // tab number made active before closing
    int closed;
    int expected_active;
    bool views_change;  // whether anything is shown or hidden
  };
  const std::vector<Case> cases = {
      {"close active last: left neighbour", 3, 3, 2, true},
      {"close inactive first: active stays", 2, 1, 2, false},
      {"close active first: new first", 1, 1, 2, true},
      {"close active middle: left neighbour", 2, 2, 1, true},
      {"close inactive last", 1, 3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeWindowSystem f;
    ChromeState s;
    Chrome ch{f, s};
    ASSERT_TRUE(chrome_open_window(ch, "b", "Talvio", "https://1.example/", std::nullopt));
    ASSERT_TRUE(chrome_add_tab(ch, "b", "site", "https://2.example/"));
    ASSERT_TRUE(chrome_add_tab(ch, "b", "site", "https://3.example/"));
    const auto label = [](int n) { return "b-tab-site-" + std::to_string(n); };
    ASSERT_TRUE(chrome_activate_tab(ch, "b", label(c.active)));
    f.clear_calls();

    ASSERT_TRUE(chrome_tab_close(ch, "b", label(c.closed)));
    EXPECT_FALSE(f.web_view_exists(label(c.closed)));
    auto entries = s.entries().lock();
    const WindowEntry& e = (**entries)["b"];
    EXPECT_EQ(e.tabs.size(), 2u);
    EXPECT_EQ(e.active, label(c.expected_active));
    bool shown_or_hidden = false;
    for (const auto& call : f.calls()) {
      if (call.starts_with("show_web_view") || call.starts_with("hide_web_view")) shown_or_hidden = true;
    }
    EXPECT_EQ(shown_or_hidden, c.views_change);
    if (c.views_change) {
      EXPECT_TRUE(f.view(label(c.expected_active))->visible);
    }
  }
}

TEST_F(ChromeTest, ClosingTheLastTabClosesTheWindowAndDropsItsEntry) {
  open_with_tabs("tool-x", 1);
  ASSERT_TRUE(chrome_tab_close(chrome, "tool-x", "tool-x-tab-site-1"));
  EXPECT_FALSE(fake.window_exists("tool-x"));
  EXPECT_FALSE(has_entry("tool-x"));
}

TEST_F(ChromeTest, CloseUnknownTab) {
  open_with_tabs("browser", 2);
  EXPECT_EQ(chrome_tab_close(chrome, "browser", "browser-tab-site-7").error(), "no such tab");
  EXPECT_EQ(chrome_tab_close(chrome, "browser", "browser-bar").error(), "no such tab");
  EXPECT_EQ(tab_labels("browser").size(), 2u);
}

TEST_F(ChromeTest, SiteNavigation) {
  struct Case {
    std::string action;
    std::optional<std::string> url;
    std::string engine_op;   // the engine's own history operation expected, or
    std::string navigated;   // expected address after "go", or
    std::string error;       // expected failure
  };
  const std::vector<Case> cases = {
      {"back", std::nullopt, "go_back", "", ""},
      {"forward", std::nullopt, "go_forward", "", ""},
      {"reload", "https://ignored.example/", "reload", "", ""},
      {"go", "  https://Next.Example  ", "", "https://next.example/", ""},
      {"go", std::nullopt, "", "", "No URL was provided."},
      {"go", "ftp://a.example/", "", "",
       "Refusing to open 'ftp://a.example/': only http and https links are allowed here, not 'ftp:'."},
      {"Back", std::nullopt, "", "", "unknown action"},
      {"", std::nullopt, "", "", "unknown action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    platform::FakeWindowSystem f;
    ChromeState s;
    Chrome ch{f, s};
    ASSERT_TRUE(chrome_open_window(ch, "b", "Talvio", "https://start.example/", std::nullopt));
    auto status = chrome_site_nav(ch, "b", c.action, c.url);
    auto view = f.view("b-tab-site-1");
    if (!c.error.empty()) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error(), c.error);
      EXPECT_TRUE(view->scripts.empty());
      EXPECT_EQ(view->uri, "https://start.example/");
      continue;
    }
    ASSERT_TRUE(status) << status.error();
    // Never the page's own scripts: a page can replace history.back.
    EXPECT_TRUE(view->scripts.empty());
    if (!c.engine_op.empty()) {
      auto calls = f.calls();
      EXPECT_EQ(std::count(calls.begin(), calls.end(), c.engine_op + " b-tab-site-1"), 1) << c.engine_op;
    }
    if (!c.navigated.empty()) {
      EXPECT_EQ(view->uri, c.navigated);
    }
  }
}

TEST_F(ChromeTest, SiteNavigationNeedsAnActiveWebsiteWithItsView) {
  open_with_tabs("browser", 1);
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  EXPECT_EQ(chrome_site_nav(chrome, "browser", "reload", std::nullopt).error(), "the active tab is not a website");
  EXPECT_EQ(chrome_site_nav(chrome, "browser", "dance", std::nullopt).error(), "the active tab is not a website");

  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  ASSERT_TRUE(fake.destroy_web_view("browser-tab-site-1"));
  EXPECT_EQ(chrome_site_nav(chrome, "browser", "back", std::nullopt).error(), "active tab view is missing");

  fake.fail_operation("go_back", "no history");
  ASSERT_TRUE(chrome_tab_new(chrome, "browser", "site", "https://a.example/"));
  EXPECT_EQ(chrome_site_nav(chrome, "browser", "back", std::nullopt).error(), "no history");
}

const platform::WindowOptions kMain = [] {
  platform::WindowOptions o;
  o.label = "main";
  o.title = "Talvio Browser";
  o.inner_size = {1440, 900};
  o.min_inner_size = platform::Size{1024, 640};
  return o;
}();
const platform::WebViewOptions kMainView = [] {
  platform::WebViewOptions v;
  v.label = "main";
  v.page = platform::PageAddress::local("index.html");
  v.fill_window = true;
  return v;
}();

TEST_F(ChromeTest, HomeBringsTheMainWindowAndMinimisesTheCaller) {
  ASSERT_TRUE(fake.create_window(kMain));
  ASSERT_TRUE(fake.minimize_window("main"));
  open_with_tabs("browser", 1);
  ASSERT_TRUE(chrome_home(chrome, "browser", kMain, kMainView));
  EXPECT_TRUE(fake.window("browser")->minimized);
  EXPECT_FALSE(fake.window("main")->minimized);
  EXPECT_TRUE(fake.window("main")->focused);
  EXPECT_EQ(calls_of({"create_window"}).size(), 2u);  // nothing made again
}

TEST_F(ChromeTest, HomeMakesTheMainWindowAgainAfterItWasClosed) {
  open_with_tabs("browser", 1);
  ASSERT_TRUE(chrome_home(chrome, "browser", kMain, kMainView));
  auto main = fake.window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->options.inner_size, (platform::Size{1440, 900}));
  EXPECT_EQ(main->options.min_inner_size, (platform::Size{1024, 640}));
  EXPECT_EQ(main->options.title, "Talvio Browser");
  EXPECT_TRUE(main->focused);
  EXPECT_EQ(fake.view("main")->options.page.value, "index.html");
  EXPECT_TRUE(fake.window("browser")->minimized);
}

TEST_F(ChromeTest, HomeFailuresEndWithTheWindowSystemsText) {
  struct Case {
    const char* operation;
    bool main_open;
    bool main_exists_after;
    bool caller_minimised;
  };
  const std::vector<Case> cases = {
      {"create_window", false, false, false},
      {"add_web_view", false, false, false},  // no main window without its page
      {"minimize_window", true, true, false},
      {"restore_window", true, true, true},
      {"focus_window", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    platform::FakeWindowSystem f;
    ASSERT_TRUE(f.create_window(window_named("browser")));
    if (c.main_open) {
      ASSERT_TRUE(f.create_window(kMain));
    }
    f.fail_operation(c.operation, std::string(c.operation) + " failed");
    ChromeState fresh;
    Chrome on_f{f, fresh};
    auto status = chrome_home(on_f, "browser", kMain, kMainView);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), std::string(c.operation) + " failed");
    EXPECT_EQ(f.window_exists("main"), c.main_exists_after);
    EXPECT_EQ(f.window("browser")->minimized, c.caller_minimised);
  }
}

// Two home requests while the main window is closed (or one racing a second
// start's activation): the second finds the first one's window and only
// brings it forward, so both callers are minimised and one main window shows.
TEST_F(ChromeTest, OverlappingHomeRequestsMakeOneMainWindowAndBothSucceed) {
  open_with_tabs("browser", 1);
  open_with_tabs("tool-x", 1);
  Status first_result, second_result;
  overlap_constructions(
      fake, [&] { first_result = chrome_home(chrome, "browser", kMain, kMainView); },
      [&] { second_result = ensure_main_window(chrome, kMain, kMainView); });
  EXPECT_TRUE(first_result) << first_result.error();
  EXPECT_TRUE(second_result) << second_result.error();
  auto main_made = [&] {
    auto made = calls_of({"create_window"});
    return std::count(made.begin(), made.end(), "create_window main");
  };
  EXPECT_EQ(main_made(), 1);
  EXPECT_TRUE(fake.window("main")->focused);

  // A second home call now only brings the window forward.
  ASSERT_TRUE(fake.close_window("main"));
  overlap_constructions(
      fake, [&] { first_result = chrome_home(chrome, "browser", kMain, kMainView); },
      [&] { second_result = chrome_home(chrome, "tool-x", kMain, kMainView); });
  EXPECT_TRUE(first_result) << first_result.error();
  EXPECT_TRUE(second_result) << second_result.error();
  EXPECT_EQ(main_made(), 2) << "one more, for the reopening only";
  EXPECT_TRUE(fake.window("browser")->minimized);
  EXPECT_TRUE(fake.window("tool-x")->minimized);
  EXPECT_EQ(fake.web_views("main").size(), 1u);
}

TEST_F(ChromeTest, OpenBrowserTwiceGivesOneWindowWithTwoTabs) {
  ASSERT_TRUE(open_browser(chrome, "https://first.example/"));
  ASSERT_TRUE(open_browser(chrome, " https://second.example "));
  EXPECT_EQ(fake.window_labels(), (std::vector<std::string>{"browser"}));
  EXPECT_EQ(fake.window("browser")->options.title, "Talvio");
  EXPECT_EQ(tab_labels("browser"), (std::vector<std::string>{"browser-tab-site-1", "browser-tab-site-2"}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-2");
  EXPECT_TRUE(fake.view("browser-tab-site-2")->visible);
  EXPECT_FALSE(fake.view("browser-tab-site-1")->visible);
  EXPECT_EQ(fake.view("browser-tab-site-2")->uri, "https://second.example/");
  EXPECT_TRUE(fake.window("browser")->focused);
  EXPECT_FALSE(fake.window("browser")->options.keep_above);
}

TEST_F(ChromeTest, OpenBrowserRefusesBadAddressesBeforeAnythingHappens) {
  struct Case {
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"  example.com  ", "'example.com' is not a valid URL (relative URL without a base)."},
      {"ftp://files.example/", "Refusing to open 'ftp://files.example/': only http and https links are allowed "
                               "here, not 'ftp:'."},
      {"", "No URL was provided."},
      {"http://", "'http://' is not a valid URL (empty host)."},
  };
  for (const auto& c : cases) {
    auto status = open_browser(chrome, c.url);
    ASSERT_FALSE(status) << c.url;
    EXPECT_EQ(status.error(), c.error);
  }
  EXPECT_TRUE(fake.window_labels().empty());
  EXPECT_FALSE(has_entry("browser"));
}

TEST_F(ChromeTest, OpenBrowserOnAFullWindowStillBringsItForward) {
  open_with_tabs("browser", 20);
  ASSERT_TRUE(fake.minimize_window("browser"));
  auto status = open_browser(chrome, "https://21.example/");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Too many tabs open in this window.");
  EXPECT_FALSE(fake.window("browser")->minimized);
  EXPECT_TRUE(fake.window("browser")->focused);
}

// Two requests for one label at the same moment: while the first is inside
// its construction, the second must neither build a window of its own nor
// tear down the first one's.
TEST_F(ChromeTest, OverlappingOpenBrowserRequestsBuildOneWindow) {
  Status first_result, second_result;
  overlap_constructions(
      fake, [&] { first_result = open_browser(chrome, "https://first.example/"); },
      [&] { second_result = open_browser(chrome, "https://second.example/"); });

  EXPECT_TRUE(first_result) << first_result.error();
  EXPECT_TRUE(second_result) << second_result.error();
  EXPECT_EQ(fake.window_labels(), (std::vector<std::string>{"browser"}));
  EXPECT_EQ(tab_labels("browser"), (std::vector<std::string>{"browser-tab-site-1", "browser-tab-site-2"}));
  EXPECT_EQ(fake.view("browser-tab-site-2")->uri, "https://second.example/");
}

}  // namespace
}  // namespace talvio::chrome::testing
