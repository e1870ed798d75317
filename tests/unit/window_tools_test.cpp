// Keyboard shortcuts, zoom, find in page, full screen and closed tabs of
// custom-chrome windows, against the fake window system.
#include <fstream>

#include "chrome/tab_commands.h"
#include "chrome/window_tools.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

using platform::KeyInput;
using Phase = KeyInput::Phase;

KeyInput key(const std::string& name, const std::string& mods = "", Phase phase = Phase::PageDeclined) {
  KeyInput input;
  input.key = name;
  input.phase = phase;
  input.ctrl = mods.find('c') != std::string::npos;
  input.shift = mods.find('s') != std::string::npos;
  input.alt = mods.find('a') != std::string::npos;
  return input;
}

struct KeyRow {
  const char* name;
  KeyInput input;
  FullScreen full_screen;
  std::optional<Shortcut> expected;
};

const Phase kBefore = Phase::BeforePage;
const Phase kDeclined = Phase::PageDeclined;
using A = ShortcutAction;

TEST(Shortcuts, KeyTable) {
  const std::vector<KeyRow> rows = {
      {"ctrl+l after the page", key("l", "c"), FullScreen::None, Shortcut{A::FocusAddress}},
      {"ctrl+l before the page: the page's first", key("l", "c", kBefore), FullScreen::None, std::nullopt},
      {"F6", key("F6"), FullScreen::None, Shortcut{A::FocusAddress}},
      {"alt+d", key("d", "a"), FullScreen::None, Shortcut{A::FocusAddress}},
      {"ctrl+alt+l is nothing", key("l", "ca"), FullScreen::None, std::nullopt},
      {"ctrl+r", key("r", "c"), FullScreen::None, Shortcut{A::Reload}},
      {"F5", key("F5"), FullScreen::None, Shortcut{A::Reload}},
      {"ctrl+shift+r", key("r", "cs"), FullScreen::None, Shortcut{A::ReloadBypassCache}},
      {"shift+F5", key("F5", "s"), FullScreen::None, Shortcut{A::ReloadBypassCache}},
      {"alt+Left before the page", key("Left", "a", kBefore), FullScreen::None, Shortcut{A::Back}},
      {"alt+Right before the page", key("Right", "a", kBefore), FullScreen::None, Shortcut{A::Forward}},
      {"mouse back button", key("Back", "", kBefore), FullScreen::None, Shortcut{A::Back}},
      {"ctrl+Tab before the page", key("Tab", "c", kBefore), FullScreen::None, Shortcut{A::NextTab}},
      {"ctrl+Tab after the page: already taken", key("Tab", "c"), FullScreen::None, std::nullopt},
      {"ctrl+shift+Tab", key("Tab", "cs", kBefore), FullScreen::None, Shortcut{A::PreviousTab}},
      {"ctrl+Page_Down", key("Page_Down", "c", kBefore), FullScreen::None, Shortcut{A::NextTab}},
      {"ctrl+Page_Up", key("Page_Up", "c", kBefore), FullScreen::None, Shortcut{A::PreviousTab}},
      {"ctrl+1", key("1", "c"), FullScreen::None, Shortcut{A::SelectTab, 1}},
      {"ctrl+8", key("8", "c"), FullScreen::None, Shortcut{A::SelectTab, 8}},
      {"ctrl+8 before the page", key("8", "c", kBefore), FullScreen::None, std::nullopt},
      {"ctrl+9", key("9", "c"), FullScreen::None, Shortcut{A::LastTab}},
      {"ctrl+shift+t", key("t", "cs", kBefore), FullScreen::None, Shortcut{A::ReopenClosedTab}},
      {"ctrl+t", key("t", "c", kBefore), FullScreen::None, Shortcut{A::NewTab}},
      {"ctrl+w", key("w", "c", kBefore), FullScreen::None, Shortcut{A::CloseTab}},
      {"ctrl+f", key("f", "c"), FullScreen::None, Shortcut{A::Find}},
      {"F3", key("F3"), FullScreen::None, Shortcut{A::FindNext}},
      {"ctrl+g", key("g", "c"), FullScreen::None, Shortcut{A::FindNext}},
      {"shift+F3", key("F3", "s"), FullScreen::None, Shortcut{A::FindPrevious}},
      {"ctrl+shift+g", key("g", "cs"), FullScreen::None, Shortcut{A::FindPrevious}},
      {"ctrl+plus with shift", key("plus", "cs"), FullScreen::None, Shortcut{A::ZoomIn}},
      {"ctrl+equal", key("equal", "c"), FullScreen::None, Shortcut{A::ZoomIn}},
      {"ctrl+minus", key("minus", "c"), FullScreen::None, Shortcut{A::ZoomOut}},
      {"ctrl+0", key("0", "c"), FullScreen::None, Shortcut{A::ZoomReset}},
      {"ctrl+wheel up", key("ZoomIn", "", kBefore), FullScreen::None, Shortcut{A::ZoomIn}},
      {"ctrl+p", key("p", "c"), FullScreen::None, Shortcut{A::Print}},
      {"F11 after the page", key("F11"), FullScreen::None, Shortcut{A::FullScreen}},
      {"F11 before the page, window full screen", key("F11", "", kBefore), FullScreen::Window, Shortcut{A::FullScreen}},
      {"F11 before the page, page full screen", key("F11", "", kBefore), FullScreen::Page, Shortcut{A::FullScreen}},
      {"F11 after the page while full screen: taken before", key("F11"), FullScreen::Window, std::nullopt},
      {"Escape the page declined, window full screen", key("Escape"), FullScreen::Window, Shortcut{A::FullScreen}},
      {"Escape before the page, window full screen", key("Escape", "", kBefore), FullScreen::Window, std::nullopt},
      {"Escape, page full screen: the engine's", key("Escape"), FullScreen::Page, std::nullopt},
      {"Escape otherwise", key("Escape"), FullScreen::None, std::nullopt},
      {"a plain letter", key("a"), FullScreen::None, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(shortcut_for(row.input, row.full_screen), row.expected) << row.name;
  }
}

TEST(Zoom, ChromiumsStepsClampAtTheEnds) {
  EXPECT_DOUBLE_EQ(zoom_step(1.0, 1), 1.1);
  EXPECT_DOUBLE_EQ(zoom_step(1.0, -1), 0.9);
  EXPECT_DOUBLE_EQ(zoom_step(1.1, 1), 1.25);
  EXPECT_DOUBLE_EQ(zoom_step(0.33, -1), 0.25);
  EXPECT_DOUBLE_EQ(zoom_step(0.25, -1), 0.25);
  EXPECT_DOUBLE_EQ(zoom_step(5.0, 1), 5.0);
  EXPECT_DOUBLE_EQ(zoom_step(1.17, 1), 1.25);  // off the steps: to the next one
  EXPECT_DOUBLE_EQ(zoom_step(1.17, -1), 1.1);
  EXPECT_DOUBLE_EQ(zoom_step(3.7, 0), 1.0);
  EXPECT_DOUBLE_EQ(zoom_step(9.0, 1), 5.0);
}

TEST(Zoom, KeysPerToolOrPerSite) {
  EXPECT_EQ(zoom_key("tool-claude-ai", "https://claude.ai/chat"), kWholeProfile);
  EXPECT_EQ(zoom_key("browser", "https://www.example.com:8443/x"), "www.example.com");
  EXPECT_EQ(zoom_key("tool-game-snake", "https://play.example/snake"), "play.example");
  EXPECT_EQ(zoom_key("browser", "not a url"), "");
}

TEST(Zoom, LevelsAreKeptInTheFolderAndABadFileIsKeptAside) {
  ScratchFolder scratch;
  const auto folder = scratch.root() / "profile";
  {
    ZoomLevels levels;
    EXPECT_DOUBLE_EQ(levels.level(folder, "*"), 1.0);
    EXPECT_TRUE(levels.remember(folder, "*", 1.25));
    EXPECT_TRUE(levels.remember(folder, "a.example", 0.5));
    EXPECT_TRUE(levels.remember(folder, "a.example", 1.0));  // 100 % forgets
    EXPECT_FALSE(levels.remember(folder, "*", 77.0));         // not a level
    EXPECT_FALSE(levels.remember(std::nullopt, "*", 2.0));
  }
  ZoomLevels reread;
  EXPECT_DOUBLE_EQ(reread.level(folder, "*"), 1.25);
  EXPECT_DOUBLE_EQ(reread.level(folder, "a.example"), 1.0);
  EXPECT_DOUBLE_EQ(reread.level(scratch.root() / "other", "*"), 1.0);

  std::ofstream(folder / kZoomFile) << "{ not json";
  ZoomLevels broken;
  EXPECT_DOUBLE_EQ(broken.level(folder, "*"), 1.0);
  EXPECT_TRUE(std::filesystem::exists(folder / (std::string(kZoomFile) + ".unreadable")));
  EXPECT_TRUE(broken.remember(folder, "*", 2.0));
  EXPECT_DOUBLE_EQ(ZoomLevels().level(folder, "*"), 2.0);
}

class WindowToolsTest : public ChromeTest {};

TEST_F(WindowToolsTest, ZoomActsOnTheActiveSiteTabAndEveryTabOfTheSameSite) {
  ScratchFolder scratch;
  state.set_default_profile_folder(scratch.root());
  open_with_tabs("browser", 3);
  fake.set_page_uri("browser-tab-site-1", "https://same.example/a");
  fake.set_page_uri("browser-tab-site-2", "https://other.example/");
  fake.set_page_uri("browser-tab-site-3", "https://same.example/b");
  auto in = chrome_zoom(chrome, "browser", "in");
  ASSERT_TRUE(in);
  EXPECT_DOUBLE_EQ(**in, 1.1);
  EXPECT_DOUBLE_EQ(fake.view("browser-tab-site-1")->zoom, 1.1);
  EXPECT_DOUBLE_EQ(fake.view("browser-tab-site-2")->zoom, 1.0);
  EXPECT_EQ(ZoomLevels().level(scratch.root(), "same.example"), 1.1);
  // The bar hears of it.
  EXPECT_EQ(fake.view("browser-bar")->scripts.back().find("chrome-zoom") != std::string::npos, true);

  // A page of that site committed in another tab takes the level.
  fake.fire_load_committed("browser-tab-site-2", "https://same.example/c");
  EXPECT_DOUBLE_EQ(fake.view("browser-tab-site-2")->zoom, 1.1);
  fake.fire_load_committed("browser-tab-site-2", "https://other.example/");
  EXPECT_DOUBLE_EQ(fake.view("browser-tab-site-2")->zoom, 1.0);

  EXPECT_EQ(chrome_zoom(chrome, "browser", "sideways").error(), "unknown zoom action");
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  auto home = chrome_zoom(chrome, "browser", "in");
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->has_value()) << "a home tab is not zoomed";
}

TEST_F(WindowToolsTest, FindCountsWhereTheCurrentMatchIs) {
  auto find = [&](const std::string& action, const std::string& text, bool case_sensitive) {
    auto found = chrome_find(chrome, "browser", action, text, case_sensitive);
    EXPECT_TRUE(found) << found.error();
    return found ? found.value() : FindResult{99, 99};
  };
  open_with_tabs("browser", 2);
  fake.set_find_matches("browser-tab-site-2", "needle", 3);
  EXPECT_EQ(find("find", "needle", false), (FindResult{1, 3}));
  EXPECT_EQ(find("next", "needle", false), (FindResult{2, 3}));
  EXPECT_EQ(find("next", "needle", false), (FindResult{3, 3}));
  EXPECT_EQ(find("next", "needle", false), (FindResult{1, 3}));
  EXPECT_EQ(find("previous", "needle", false), (FindResult{3, 3}));
  EXPECT_EQ(find("find", "hay", false), (FindResult{0, 0}));
  EXPECT_EQ(find("next", "", false), (FindResult{0, 0}));
  EXPECT_EQ(find("find", std::string(10000, 'x'), false), (FindResult{0, 0}));

  // Another tab in front: the old one's highlight goes, the new one is searched.
  EXPECT_EQ(find("find", "needle", false), (FindResult{1, 3}));
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  fake.clear_calls();
  EXPECT_EQ(find("next", "needle", false), (FindResult{0, 0}));
  EXPECT_EQ(calls_of({"end_find", "find"}),
            (std::vector<std::string>{"end_find browser-tab-site-2", "find browser-tab-site-1"}));
  EXPECT_EQ(find("close", "", false), (FindResult{0, 0}));
  EXPECT_EQ(entry("browser").find.view, "");
  EXPECT_EQ(chrome_find(chrome, "browser", "sideways", "x", false).error(), "unknown find action");
}

TEST_F(WindowToolsTest, APagesFullScreenHidesTheBarAndItsEndBringsTheLayoutBack) {
  open_with_tabs("browser", 2);
  fake.fire_full_screen("browser-tab-site-2", true);
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::Page);
  EXPECT_FALSE(fake.view("browser-bar")->visible);
  EXPECT_EQ(fake.view("browser-tab-site-2")->options.bounds, (platform::Rect{0, 0, 1200, 800}));
  // F11 asks the page to leave; the engine then reports the end.
  toggle_full_screen(chrome, "browser");
  EXPECT_EQ(calls_of({"leave_page_full_screen"}), (std::vector<std::string>{"leave_page_full_screen browser-tab-site-2"}));
  fake.fire_full_screen("browser-tab-site-2", false);
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::None);
  EXPECT_TRUE(fake.view("browser-bar")->visible);
  EXPECT_EQ(fake.view("browser-tab-site-2")->options.bounds, (platform::Rect{0, 44, 1200, 756}));

  toggle_full_screen(chrome, "browser");
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::Window);
  EXPECT_TRUE(fake.window("browser")->fullscreen);
  EXPECT_FALSE(fake.view("browser-bar")->visible);
  // The window manager ends it: the bar comes back.
  fake.fire_window_event("browser", {platform::WindowEvent::Kind::FullScreenChanged, {1200, 800}, 1, false});
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::None);
  EXPECT_TRUE(fake.view("browser-bar")->visible);
  EXPECT_EQ(describe(state)["browser"]["fullScreen"], "none");
}

TEST_F(WindowToolsTest, ClosingTheTabInFullScreenBringsTheWindowBackWithItsBar) {
  open_with_tabs("browser", 3);
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(fake.window("browser")->fullscreen);
  // Another tab closed: the page still fills the screen.
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-1"));
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::Page);
  EXPECT_TRUE(fake.window("browser")->fullscreen);
  EXPECT_FALSE(fake.view("browser-bar")->visible);
  // The page's own tab closed: nothing will report its end.
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-2"));
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::None);
  EXPECT_FALSE(fake.window("browser")->fullscreen);
  EXPECT_TRUE(fake.view("browser-bar")->visible);
  EXPECT_EQ(fake.view("browser-tab-site-3")->options.bounds, (platform::Rect{0, 44, 1200, 756}));
}

TEST_F(WindowToolsTest, AnotherTabInFrontAsksThePageInFullScreenToLeaveAndBringsTheBarBack) {
  open_with_tabs("browser", 2);
  fake.fire_full_screen("browser-tab-site-2", true);
  // Its own tab again changes nothing.
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-2"));
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::Page);
  EXPECT_FALSE(fake.view("browser-bar")->visible);
  fake.clear_calls();

  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  EXPECT_EQ(calls_of({"leave_page_full_screen"}), (std::vector<std::string>{"leave_page_full_screen browser-tab-site-2"}));
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::None);
  EXPECT_TRUE(fake.view("browser-bar")->visible);
  EXPECT_TRUE(fake.view("browser-tab-site-1")->visible);
  EXPECT_FALSE(fake.view("browser-tab-site-2")->visible);
  EXPECT_EQ(fake.view("browser-tab-site-1")->options.bounds, (platform::Rect{0, 44, 1200, 756}));
  EXPECT_EQ(fake.view("browser-tab-site-2")->options.bounds, (platform::Rect{0, 44, 1200, 756}));
  EXPECT_EQ(describe(state)["browser"]["fullScreen"], "none");
  // The engine ends it and takes the window out of full screen itself.
  fake.fire_full_screen("browser-tab-site-2", false);
  state.wait_for_threads();
  EXPECT_FALSE(fake.window("browser")->fullscreen);
  EXPECT_EQ(calls_of({"set_fullscreen"}), std::vector<std::string>{});
  EXPECT_TRUE(fake.view("browser-bar")->visible);
}

TEST_F(WindowToolsTest, TheWindowLeavesFullScreenItselfWhenTheEngineDoesNot) {
  open_with_tabs("browser", 2);
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  ASSERT_TRUE(fake.window("browser")->fullscreen);
  state.wait_for_threads();  // the page never reports its end
  EXPECT_FALSE(fake.window("browser")->fullscreen);
  EXPECT_EQ(calls_of({"set_fullscreen"}), (std::vector<std::string>{"set_fullscreen browser"}));
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::None);
}

TEST_F(WindowToolsTest, F11AfterLeavingAPagesFullScreenKeepsTheWindowFullScreen) {
  open_with_tabs("browser", 2);
  fake.fire_full_screen("browser-tab-site-2", true);
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-1"));
  toggle_full_screen(chrome, "browser");
  state.wait_for_threads();
  EXPECT_EQ(full_screen_of(state, "browser"), FullScreen::Window);
  EXPECT_TRUE(fake.window("browser")->fullscreen);
  EXPECT_FALSE(fake.view("browser-bar")->visible);
}

TEST_F(WindowToolsTest, ClosedSiteTabsComeBackAtTheirPlaceNewestFirst) {
  open_with_tabs("browser", 3);
  fake.set_page_uri("browser-tab-site-1", "https://one.example/");
  fake.set_page_uri("browser-tab-site-2", "https://two.example/");
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-2"));
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-site-1"));
  ASSERT_TRUE(chrome_tab_close(chrome, "browser", "browser-tab-home-4"));  // home tabs are not kept
  EXPECT_EQ(entry("browser").closed_tabs.size(), 2u);
  ASSERT_TRUE(chrome_reopen_closed_tab(chrome, "browser"));
  EXPECT_EQ(tab_labels("browser"), (std::vector<std::string>{"browser-tab-site-5", "browser-tab-site-3"}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-5");
  EXPECT_EQ(fake.view("browser-tab-site-5")->options.page.value, "https://one.example/");
  ASSERT_TRUE(chrome_reopen_closed_tab(chrome, "browser"));
  EXPECT_EQ(tab_labels("browser"),
            (std::vector<std::string>{"browser-tab-site-5", "browser-tab-site-6", "browser-tab-site-3"}));
  EXPECT_EQ(chrome_reopen_closed_tab(chrome, "browser").error(), "no closed tab");
}

TEST_F(WindowToolsTest, AtMostTheLastTwentyClosedTabsAreKept) {
  open_with_tabs("browser", 1);
  for (int i = 0; i < 25; ++i) {
    auto label = chrome_add_tab(chrome, "browser", "site", "https://n.example/");
    ASSERT_TRUE(label);
    fake.set_page_uri(*label, "https://n" + std::to_string(i) + ".example/");
    ASSERT_TRUE(chrome_tab_close(chrome, "browser", *label));
  }
  const auto kept = entry("browser").closed_tabs;
  ASSERT_EQ(kept.size(), kClosedTabsKept);
  EXPECT_EQ(kept.front().url, "https://n5.example/");
  EXPECT_EQ(kept.back().url, "https://n24.example/");
}

TEST_F(WindowToolsTest, ShortcutsSwitchTabsAndActOnWhatIsThere) {
  open_with_tabs("browser", 3);
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::NextTab}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-1");
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::PreviousTab}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-3");
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::SelectTab, 2}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-2");
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::SelectTab, 7}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-2");
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::LastTab}));
  EXPECT_EQ(entry("browser").active, "browser-tab-site-3");
  fake.clear_calls();
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::Reload}));
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::ReloadBypassCache}));
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::Back}));
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::Print}));
  EXPECT_EQ(calls_of({"reload", "reload_bypass_cache", "go_back", "print"}),
            (std::vector<std::string>{"reload browser-tab-site-3", "reload_bypass_cache browser-tab-site-3",
                                      "go_back browser-tab-site-3", "print browser-tab-site-3"}));
  EXPECT_TRUE(run_shortcut(chrome, "browser", {ShortcutAction::Find}));
  EXPECT_EQ(calls_of({"focus_web_view"}).back(), "focus_web_view browser-bar");
  EXPECT_NE(fake.view("browser-bar")->scripts.back().find("\"find\""), std::string::npos);
  // A window that is gone: nothing happens, and the press says why.
  fake.clear_calls();
  for (auto action : {ShortcutAction::NextTab, ShortcutAction::Reload}) {
    auto status = run_shortcut(chrome, "nowhere", {action});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), kNotChromeWindow);
  }
  EXPECT_TRUE(calls_of({"reload", "show_web_view"}).empty());
}

// Presses that come while the first is still inside a window-system call
// (a page slow to show): each starts from what the one before it left.
TEST_F(WindowToolsTest, PressesOfOneWindowRunInTheOrderPressed) {
  struct Row {
    const char* name;
    std::vector<KeyInput> keys;
    const char* held_operation;  // where the first press waits
    int held_tab;                // on which tab's view
    std::vector<std::string> urls;  // the window's tabs afterwards
    int active;                     // the tab in front afterwards, from 0
  };
  const std::vector<KeyInput> ten_tabs(10, key("Tab", "c", kBefore));
  const std::vector<std::string> four = {"https://one.example/", "https://n2.example/", "https://n3.example/",
                                         "https://n4.example/"};
  const std::vector<Row> rows = {
      {"ten ctrl+tab move ten places", ten_tabs, "show_web_view", 1, four, (3 + 10) % 4},
      {"ctrl+w then ctrl+shift+t leave the tabs as they were",
       {key("w", "c", kBefore), key("t", "cs", kBefore)}, "current_uri", 4, four, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    open_with_tabs("browser", 4);
    for (int i = 1; i <= 4; ++i) fake.set_page_uri("browser-tab-site-" + std::to_string(i), four[i - 1]);
    {
      HeldCall held(fake, row.held_operation, "browser-tab-site-" + std::to_string(row.held_tab));
      for (const auto& input : row.keys) EXPECT_TRUE(fake.press_key("browser", input));
      held.wait_inside();
      // Whatever ran beside the held press has ended by now.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (state.threads().running() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    state.wait_for_threads();
    std::vector<std::string> urls;
    for (const auto& tab : entry("browser").tabs) urls.push_back(fake.current_uri(tab.label).value());
    EXPECT_EQ(urls, row.urls);
    const auto tabs = entry("browser").tabs;
    ASSERT_EQ(tabs.size(), row.urls.size());
    EXPECT_EQ(entry("browser").active, tabs[row.active].label);
    ASSERT_TRUE(fake.destroy_window("browser"));
  }
}

TEST_F(WindowToolsTest, APressWhileItsWindowClosesEndsWithNothingLost) {
  open_with_tabs("browser", 1);
  {
    HeldCall held(fake, "destroy_web_view", "browser-tab-site-1");
    EXPECT_TRUE(fake.press_key("browser", key("w", "c", kBefore)));
    held.wait_inside();
    // Pressed before the window went: queued behind the close, they find it
    // gone and do nothing.
    EXPECT_TRUE(fake.press_key("browser", key("Tab", "c", kBefore)));
    EXPECT_TRUE(fake.press_key("browser", key("t", "cs", kBefore)));
  }
  state.wait_for_threads();
  EXPECT_FALSE(has_entry("browser"));
  EXPECT_FALSE(fake.window("browser"));
  EXPECT_EQ(calls_of({"add_web_view"}).size(), 2u) << "the bar and the first tab only";
}

TEST_F(WindowToolsTest, LinksOpenedInANewTabStayBehindAndBadAddressesOpenNothing) {
  open_with_tabs("browser", 1);
  fake.fire_open_link_in_new_tab("browser-tab-site-1", "https://two.example/");
  fake.fire_open_link_in_new_tab("browser-tab-site-1", "file:///etc/passwd");
  fake.fire_open_link_in_new_tab("browser-tab-site-1", "talvio://localhost/index.html");
  state.wait_for_threads();
  // The three run side by side: the good one may draw any of the next numbers.
  const auto labels = tab_labels("browser");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], "browser-tab-site-1");
  EXPECT_EQ(fake.view(labels[1])->uri, "https://two.example/");
  EXPECT_EQ(entry("browser").active, "browser-tab-site-1");
  EXPECT_FALSE(fake.view(labels[1])->visible);
  EXPECT_TRUE(fake.view("browser-tab-site-1")->visible);
}

}  // namespace
}  // namespace talvio::chrome::testing
