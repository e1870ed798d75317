// Adding and activating tabs, tab numbers, the tab limit, and the failures
// of each step.
#include <gtest/gtest.h>

#include "chrome/tab_commands.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

// Checks how a tab is added and activated, and what stays behind when a step fails. Adding first
// tests the limit and takes a number from the window's counter, later appends a record to the
// entry, makes the view and activates the tab. A failure after the number was taken uses that
// number up but must leave neither record nor view. The entry is looked up again when the record
// is appended, since it can change in between, and a hook on the fake's calls produces such
// changes.
TEST_F(ChromeTest, TabNumbersAreNeverReused) {
  open_with_tabs("browser", 3);
  EXPECT_EQ(tab_labels("browser"),
            (std::vector<std::string>{"browser-tab-site-1", "browser-tab-site-2", "browser-tab-site-3"}));
  // Leaves tabs 1 and 3. The next number comes from the counter and not from the number of tabs,
  // so it is 4, where counting the tabs would give 3 a second time. A home tab draws from the same
  // sequence.
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-2"));
  auto next = chrome_add_tab(chrome, "browser", "home", std::nullopt);
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "browser-tab-home-4");
}

TEST_F(ChromeTest, RefusedTwentyFirstTabUsesNoNumberButALaterFailureDoes) {
  open_with_tabs("browser", 20);
  auto refused = chrome_add_tab(chrome, "browser", "site", "https://21.example/");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Too many tabs open in this window.");
  // Twenty tabs took the numbers 1 to 20, and the refusal at the limit comes before a number is
  // taken, so the counter stays at 21.
  EXPECT_EQ(entry("browser").next_tab_number, 21u);
  EXPECT_EQ(entry("browser").tabs.size(), 20u);
  EXPECT_FALSE(fake.view("browser-tab-site-21"));

  // Make room; a tab that fails on its address still takes number 21.
  {
    // Removes just the record, which is what the limit counts. The braces matter: they release the
    // lock before chrome_add_tab needs the entries.
    auto entries = state.entries().lock();
    (**entries)["browser"].tabs.pop_back();
  }
  auto bad = chrome_add_tab(chrome, "browser", "site", "example.com");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "'example.com' is not a valid URL (relative URL without a base).");
  // The bad address above used up 21, so this tab becomes number 22.
  auto next = chrome_add_tab(chrome, "browser", "site", "https://22.example/");
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "browser-tab-site-22");
}

TEST_F(ChromeTest, AddTabFailuresAndTheNumbersTheyUse) {
  struct Case {
    const char* name;
    std::string kind;
    std::optional<std::string> address;
    std::function<void(platform::FakeWindowSystem&)> arrange;
    std::string error;
    std::uint32_t next_after;  // 3 when the failure used up number 2
  };
  // Opening the window takes number 1 and the failed attempt takes 2, so the counter stands at 3
  // in each row. The last row fails only for the label w-tab-home-2, which is the one this attempt
  // gets, and expects the engine's text behind a prefix.
  const std::vector<Case> cases = {
      {"unknown kind", "Site", "https://a.example/", [](auto&) {}, "unknown tab kind", 3},
      {"empty kind", "", std::nullopt, [](auto&) {}, "unknown tab kind", 3},
      {"site without address", "site", std::nullopt, [](auto&) {}, "no address", 3},
      {"blank address", "site", " \t ", [](auto&) {}, "No URL was provided.", 3},
      {"javascript", "site", "javascript:alert(1)", [](auto&) {},
       "Refusing to open 'javascript:alert(1)': only http and https links are allowed here, not 'javascript:'.", 3},
      {"bad port", "site", "http://a.example:99999/", [](auto&) {},
       "'http://a.example:99999/' is not a valid URL (invalid port number).", 3},
      {"size unreadable", "site", "https://a.example/",
       [](auto& f) { f.fail_operation("inner_size", "gone"); }, "no window size", 3},
      {"view refused", "home", std::nullopt,
       [](auto& f) { f.fail_operation_on("add_web_view", "w-tab-home-2", "no engine"); },
       "tab webview: no engine", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeWindowSystem f;
    ChromeState s;
    Chrome ch{f, s};
    ASSERT_TRUE(chrome_open_window(ch, "w", "Talvio", "https://one.example/", std::nullopt));
    // Arranged after the window is open, so that the failure hits the added tab and not the
    // opening.
    c.arrange(f);
    auto tab = chrome_add_tab(ch, "w", c.kind, c.address);
    ASSERT_FALSE(tab);
    EXPECT_EQ(tab.error(), c.error);
    auto entries = s.entries().lock();
    const WindowEntry& e = (**entries)["w"];
    EXPECT_EQ(e.tabs, (std::vector<TabRecord>{{"w-tab-site-1", ""}}));  // record removed again
    EXPECT_EQ(e.active, "w-tab-site-1");
    EXPECT_EQ(e.next_tab_number, c.next_after);
    // The two views are the bar and the first tab. A third would mean that the failed tab left its
    // view behind.
    EXPECT_EQ(f.web_views("w").size(), 2u);
  }
}

TEST_F(ChromeTest, AddTabNeedsAnOpenRegisteredWindow) {
  // No window of this name exists, which is reported differently from the next case, where the
  // window exists but has no entry.
  auto missing = chrome_add_tab(chrome, "browser", "home", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "window is not open");

  ASSERT_TRUE(fake.create_window(window_named("main")));
  auto plain = chrome_add_tab(chrome, "main", "home", std::nullopt);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "not a Talvio top-bar window");

  // The window is opened properly first, so the broken state is the only thing left to fail on.
  open_with_tabs("browser", 1);
  state.entries().mark_broken();
  auto poisoned = chrome_add_tab(chrome, "browser", "home", std::nullopt);
  ASSERT_FALSE(poisoned);
  EXPECT_EQ(poisoned.error(), "chrome state poisoned");
}

TEST(ChromeTabs, AddTabRechecksTheEntryWhenItAppendsTheRecord) {
  struct Case {
    const char* name;
    std::function<void(ChromeState&)> meanwhile;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"poisoned meanwhile", [](ChromeState& s) { s.entries().mark_broken(); }, "chrome state poisoned"},
      {"entry gone meanwhile",
       [](ChromeState& s) {
         // Runs inside the hook, on the thread that is adding the tab. This relies on
         // chrome_add_tab not holding the entries while it reads the window size.
         auto entries = s.entries().lock();
         (*entries)->erase("browser");
       },
       "not a Talvio top-bar window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeWindowSystem fake;
    ChromeState state;
    Chrome chrome{fake, state};
    ASSERT_TRUE(chrome_open_window(chrome, "browser", "Talvio", "https://one.example/", std::nullopt));
    // Limits the change to the first size reading, however often the size is read.
    bool done = false;
    // The window size is read between taking the number and appending the record.
    fake.set_call_hook([&](const std::string& op, const std::string&) {
      if (op == "inner_size" && !done) {
        done = true;
        c.meanwhile(state);
      }
    });
    auto tab = chrome_add_tab(chrome, "browser", "home", std::nullopt);
    ASSERT_FALSE(tab);
    EXPECT_EQ(tab.error(), c.error);
    // The tab was given up before or without keeping a view, so none may be left for a record that
    // was never appended.
    EXPECT_FALSE(fake.web_view_exists("browser-tab-home-2"));
  }
}

TEST_F(ChromeTest, HomeTabShowsTheDashboardWithTheEnginesOwnUserAgent) {
  ASSERT_TRUE(chrome_open_window(chrome, "tool-x", "Talvio \u2014 X", "https://x.example/", "/p/x"));
  // The address is accepted but plays no part for a home tab: the view below gets the local page.
  auto label = chrome_add_tab(chrome, "tool-x", "home", "https://ignored.example/");
  ASSERT_TRUE(label);
  EXPECT_EQ(*label, "tool-x-tab-home-2");
  auto view = fake.view(*label);
  EXPECT_EQ(view->options.page.kind, platform::PageAddress::Kind::Local);
  EXPECT_EQ(view->options.page.value, "index.html");
  EXPECT_EQ(view->options.identity, platform::Identity::Engine);
  EXPECT_FALSE(view->options.profile_folder);  // local pages: the default profile
  EXPECT_TRUE(view->options.on_title_changed);
  // The view starts at y 44 and is 756 high, so it reaches down to 800.
  EXPECT_EQ(view->options.bounds, (platform::Rect{0, 44, 1200, 756}));
  EXPECT_EQ(entry("tool-x").active, *label);
  EXPECT_TRUE(view->visible);
  EXPECT_FALSE(fake.view("tool-x-tab-site-1")->visible);
}

TEST_F(ChromeTest, ActivateShowsOneTabAndHidesTheOthers) {
  open_with_tabs("browser", 3);
  // Opening the tabs recorded show, focus and hide calls too, and the exact list below must hold
  // only those of this activation.
  fake.clear_calls();
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  // The chosen tab is shown and focused before the others are hidden, so there is no moment
  // without a visible tab. Tab 2 was hidden already when tab 3 was added and is told to hide
  // again: activation does not look at the present state of a view.
  EXPECT_EQ(calls_of({"show_web_view", "focus_web_view", "hide_web_view"}),
            (std::vector<std::string>{"show_web_view browser-tab-site-1", "focus_web_view browser-tab-site-1",
                                      "hide_web_view browser-tab-site-2", "hide_web_view browser-tab-site-3"}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-1");
  EXPECT_TRUE(fake.view("browser-bar")->visible);
}

TEST_F(ChromeTest, ActivateFailures) {
  open_with_tabs("browser", 1);
  ASSERT_TRUE(fake.create_window(window_named("main")));
  struct Case {
    std::string window;
    std::string tab;
    std::string error;
  };
  // Tabs are looked up in the entry's records, so the bar does not count as one. A window without
  // an entry and a window that does not exist give the same error here, while adding a tab tells
  // the two apart.
  const std::vector<Case> cases = {
      {"browser", "browser-tab-site-9", "no such tab"},
      {"browser", "browser-bar", "no such tab"},
      {"main", "main", "not a Talvio top-bar window"},
      {"tool-none", "tool-none-tab-site-1", "not a Talvio top-bar window"},
  };
  for (const auto& c : cases) {
    auto status = chrome_activate_tab(chrome, c.window, c.tab);
    ASSERT_FALSE(status) << c.tab;
    EXPECT_EQ(status.error(), c.error) << c.tab;
  }
  EXPECT_EQ(entry("browser").active, "browser-tab-site-1");
  // Comes after the table, because broken state would hide the errors expected there.
  state.entries().mark_broken();
  auto status = chrome_activate_tab(chrome, "browser", "browser-tab-site-1");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "chrome state poisoned");
}

TEST_F(ChromeTest, ActivateIgnoresViewErrorsAndMissingViews) {
  open_with_tabs("browser", 2);
  // Hiding tab 1 now finds no view, and showing tab 2 is made to fail. Activation still succeeds,
  // as the entry and not the view decides which tab is active.
  ASSERT_TRUE(fake.destroy_web_view("browser-tab-site-1"));
  fake.fail_operation("show_web_view", "no");
  EXPECT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-2"));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-2");
}

}  // namespace
}  // namespace talvio::chrome::testing
