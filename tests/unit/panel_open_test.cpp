// open_panel and close_panel on the fake window system.
#include <gtest/gtest.h>

#include "panel_test_support.h"

namespace talvio::panel::testing {
namespace {

TEST_F(PanelTest, FirstOpenBuildsTheHiddenPanelThenShowsItUnderTheCaller) {
  ASSERT_TRUE(open("notes"));

  auto window = fake.window(kPanelLabel);
  ASSERT_TRUE(window);
  const auto& o = window->options;
  EXPECT_EQ(o.title, "Talvio panel");
  EXPECT_EQ(o.inner_size, (platform::Size{380, 580}));
  EXPECT_FALSE(o.resizable);
  EXPECT_FALSE(o.decorated);
  EXPECT_TRUE(o.transparent);
  EXPECT_TRUE(o.keep_above);
  EXPECT_TRUE(o.skip_taskbar);
  EXPECT_TRUE(o.utility);
  EXPECT_FALSE(o.visible) << "created hidden";
  EXPECT_FALSE(o.keeps_program_running);
  auto view = fake.view(kPanelLabel);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->uri, "talvio://localhost/panel.html?kind=notes&from=browser");
  EXPECT_TRUE(view->options.transparent_background);
  EXPECT_TRUE(view->options.fill_window);

  // Caller at (100, 50), 1200 wide: 100 + 1200 − 6 − 380 = 914, 50 + 52.
  EXPECT_EQ(window->client_physical.x, 914);
  EXPECT_EQ(window->client_physical.y, 102);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);
  // A new panel reads kind and opener from its address: no event yet.
  EXPECT_TRUE(panel_events().empty());
  EXPECT_EQ(calls_of("move_physical").size(), 1u);
  // Measured (with the desktop's text size), looked for, made hidden,
  // placed, then shown and focused: nothing else.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{
                              "scale_factor browser", "client_rect_physical browser", "monitor_rect_physical browser",
                              "desktop_text_scale", "window_exists panel", "compositing", "create_window panel", "add_web_view panel", "set_window_event_handler panel",
                              "move_physical panel", "show_window panel", "focus_window panel"}));

  PanelRecord r = record();
  EXPECT_EQ(r.kind, "notes");
  EXPECT_EQ(r.opener, "browser");
  EXPECT_EQ(r.shown_at, time.now.load());
  EXPECT_TRUE(r.visible);
}

TEST_F(PanelTest, ScaleOnePointFiveIsMeasuredInPhysicalPixels) {
  add_caller("tool-x", {300, 200, 1800, 1200});
  fake.set_scale("tool-x", 1.5);
  fake.set_monitor(platform::Rect{0, 0, 2880, 1620});
  ASSERT_TRUE(open("notes", "tool-x"));
  // 570 × 870 physical, 9 in from the right, 78 down.
  auto window = fake.window(kPanelLabel);
  EXPECT_EQ(window->client_physical.x, 300 + 1800 - 9 - 570);
  EXPECT_EQ(window->client_physical.y, 200 + 78);
  EXPECT_EQ(window->options.inner_size, (platform::Size{380, 580})) << "the window's own size stays logical";
}

// The engine draws the panel's page larger by the desktop's text size: the
// window grows by it, under a caller's bar that grew by it too.
TEST_F(PanelTest, ALargeDesktopTextSizeGrowsThePanelWithItsPage) {
  add_caller("tool-x", {300, 200, 1800, 1200});
  fake.set_monitor(platform::Rect{0, 0, 2880, 1620});
  fake.set_desktop_text_scale(1.5);
  ASSERT_TRUE(open("notes", "tool-x"));
  auto window = fake.window(kPanelLabel);
  EXPECT_EQ(window->options.inner_size, (platform::Size{570, 870}));
  // 9 in from the right and 78 down: the bar is 66 high at 150 %.
  EXPECT_EQ(window->client_physical.x, 300 + 1800 - 9 - 570);
  EXPECT_EQ(window->client_physical.y, 200 + 78);
  ASSERT_TRUE(open("fx", "tool-x"));
  EXPECT_EQ(fake.window(kPanelLabel)->options.inner_size, (platform::Size{570, 660}));
}

TEST_F(PanelTest, WithoutCompositingThePanelIsOpaque) {
  fake.set_compositing(false);
  ASSERT_TRUE(open("fx"));
  EXPECT_FALSE(fake.window(kPanelLabel)->options.transparent);
  EXPECT_FALSE(fake.view(kPanelLabel)->options.transparent_background);
  EXPECT_TRUE(fake.window(kPanelLabel)->options.keep_above);
}

TEST_F(PanelTest, TheOpenerIsFilteredInThePageButKeptWholeInTheState) {
  add_caller("tool-é x/1&kind=y", {0, 0, 1200, 800});
  ASSERT_TRUE(open("windows", "tool-é x/1&kind=y"));
  EXPECT_EQ(fake.view(kPanelLabel)->uri, "talvio://localhost/panel.html?kind=windows&from=tool-x1kindy");
  EXPECT_EQ(record().opener, "tool-é x/1&kind=y");

  ASSERT_TRUE(open("notes"));
  ASSERT_TRUE(open("fx", "tool-é x/1&kind=y"));
  EXPECT_EQ(panel_events().back(), show_event("fx", "tool-x1kindy"));
}

TEST_F(PanelTest, SameButtonAgainClosesAndThenReopens) {
  ASSERT_TRUE(open("notes"));
  time.now += 5000;
  ASSERT_TRUE(open("notes"));
  EXPECT_FALSE(panel_visible());
  EXPECT_FALSE(record().visible);
  EXPECT_EQ(panel_events(), std::vector<std::string>{hidden_event()});
  EXPECT_EQ(record().blur_hidden_kind, "") << "a toggle is not a blur hide";
  EXPECT_EQ(record().blur_hidden_at, 0u);
  EXPECT_TRUE(fake.window_exists(kPanelLabel)) << "hidden, never destroyed";

  time.now += 10;
  ASSERT_TRUE(open("notes"));
  EXPECT_TRUE(panel_visible());
  EXPECT_EQ(panel_events(), (std::vector<std::string>{hidden_event(), show_event("notes", "browser")}));
  EXPECT_EQ(calls_of("create_window").size(), 1u);
}

TEST_F(PanelTest, AnotherKindOrAnotherCallerMovesAndSwitchesTheOpenPanel) {
  ASSERT_TRUE(open("notes"));
  ASSERT_TRUE(open("fx"));
  auto window = fake.window(kPanelLabel);
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->options.inner_size, (platform::Size{380, 440}));
  EXPECT_EQ(panel_events(), std::vector<std::string>{show_event("fx", "browser")});

  add_caller("tool-chat", {1000, 300, 800, 600});
  ASSERT_TRUE(open("fx", "tool-chat"));
  window = fake.window(kPanelLabel);
  EXPECT_TRUE(window->visible);
  // 1000 + 800 − 386, 300 + 52; the monitor's bottom (1080 − 440) does not bind.
  EXPECT_EQ(window->client_physical.x, 1414);
  EXPECT_EQ(window->client_physical.y, 352);
  EXPECT_EQ(panel_events().back(), show_event("fx", "tool-chat"));
  EXPECT_EQ(record().opener, "tool-chat");
}

TEST_F(PanelTest, EventsGoToThePanelViewOnly) {
  platform::WebViewOptions bar;
  bar.label = "browser-bar";
  bar.page = platform::PageAddress::local("chrome_bar.html");
  ASSERT_TRUE(fake.add_web_view("browser", bar));
  ASSERT_TRUE(open("notes"));
  ASSERT_TRUE(open("fx"));
  close_panel(panel);
  for (const auto& call : calls_of("emit_event")) EXPECT_EQ(call, "emit_event panel");
  EXPECT_EQ(calls_of("emit_event").size(), 2u);
  EXPECT_TRUE(fake.view("browser-bar")->scripts.empty());
}

TEST_F(PanelTest, CloseWhileHiddenDoesNothing) {
  close_panel(panel);  // before the panel exists
  EXPECT_TRUE(fake.calls().empty());

  ASSERT_TRUE(open("notes"));
  close_panel(panel);
  EXPECT_EQ(panel_events(), std::vector<std::string>{hidden_event()});
  fake.clear_calls();
  close_panel(panel);
  hide_panel(panel, HideReason::Blur);
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_EQ(panel_events().size(), 1u);
  EXPECT_EQ(record().blur_hidden_kind, "") << "a blur of a hidden panel arms nothing";
}

TEST_F(PanelTest, RefusesUnknownKindsAndAnchorsAndIgnoresThePanelItself) {
  struct Case {
    std::string caller, kind, anchor, error;
  } cases[] = {
      {"browser", "Notes", "top", "open_panel: unknown panel kind"},
      {"browser", "", "top", "open_panel: unknown panel kind"},
      {"browser", "notes ", "top", "open_panel: unknown panel kind"},
      {"browser", "settings", "left", "open_panel: unknown panel kind"},  // the kind is checked first
      {"browser", "notes", "left", "open_panel: unknown anchor"},
      {"browser", "fx", "Top", "open_panel: unknown anchor"},
      {"panel", "Notes", "top", "open_panel: unknown panel kind"},
      {"panel", "notes", "top", ""},  // the panel's own page: nothing happens
  };
  for (const auto& c : cases) {
    fake.clear_calls();
    Status status = open(c.kind, c.caller, c.anchor);
    EXPECT_EQ(status.ok(), c.error.empty()) << c.kind << "/" << c.anchor;
    if (!status) {
      EXPECT_EQ(status.error(), c.error);
    }
    EXPECT_TRUE(fake.calls().empty()) << c.kind << "/" << c.anchor;
  }
  EXPECT_FALSE(record().visible);
  EXPECT_EQ(record().kind, "");
}

TEST_F(PanelTest, BrokenStateLockRefusesOpeningButStillHides) {
  ASSERT_TRUE(open("notes"));
  state.record().mark_broken();
  EXPECT_EQ(open("fx").error(), "panel state poisoned");
  EXPECT_EQ(fake.window(kPanelLabel)->options.inner_size, (platform::Size{380, 580})) << "nothing changed";

  close_panel(panel);
  EXPECT_FALSE(panel_visible());
  EXPECT_EQ(panel_events(), std::vector<std::string>{hidden_event()});
}

TEST_F(PanelTest, BrokenStateLockBeforeThePanelExistsCreatesNothing) {
  state.record().mark_broken();
  EXPECT_EQ(open("notes").error(), "panel state poisoned");
  EXPECT_FALSE(fake.window_exists(kPanelLabel));
}

TEST_F(PanelTest, FailingCallerReadsEndTheCallWithTheirText) {
  for (const char* operation : {"scale_factor", "client_rect_physical", "monitor_rect_physical"}) {
    fake.clear_failures();
    fake.fail_operation_on(operation, "browser", std::string(operation) + " unavailable");
    EXPECT_EQ(open("notes").error(), std::string(operation) + " unavailable");
    EXPECT_FALSE(fake.window_exists(kPanelLabel)) << operation;
    EXPECT_FALSE(record().visible) << operation;
  }
}

TEST_F(PanelTest, CallerVanishingMidCallLeavesThePanelAsItWas) {
  ASSERT_TRUE(open("notes"));
  close_panel(panel);
  add_caller("tool-gone", {0, 0, 1200, 800});
  fake.set_call_hook([&](const std::string& operation, const std::string& label) {
    if (operation == "client_rect_physical" && label == "tool-gone") (void)fake.destroy_window("tool-gone");
  });
  EXPECT_EQ(open("notes", "tool-gone").error(), "no window labelled 'tool-gone'");
  fake.set_call_hook(nullptr);
  EXPECT_FALSE(panel_visible());
  EXPECT_FALSE(record().visible);
  EXPECT_EQ(record().opener, "browser");
}

TEST_F(PanelTest, MonitorUnknownBoundsThePanelByTheCaller) {
  fake.set_monitor(std::nullopt);
  add_caller("tool-small", {500, 400, 300, 300});
  ASSERT_TRUE(open("windows", "tool-small"));
  // 500 + 300 − 386 = 414 is left of the caller's own left edge, which wins.
  EXPECT_EQ(fake.window(kPanelLabel)->client_physical.x, 500);
  EXPECT_EQ(fake.window(kPanelLabel)->client_physical.y, 400);
}

TEST_F(PanelTest, PanelThatCannotBeMadeIsReportedAndRetried) {
  fake.fail_operation_on("create_window", kPanelLabel, "display gone");
  EXPECT_EQ(open("notes").error(), "Could not open the panel: display gone");
  EXPECT_FALSE(record().visible);
  fake.clear_failures();

  fake.fail_operation_on("add_web_view", kPanelLabel, "no web process");
  EXPECT_EQ(open("notes").error(), "Could not open the panel: no web process");
  EXPECT_FALSE(fake.window_exists(kPanelLabel)) << "an empty panel window is not kept";
  EXPECT_FALSE(record().visible);
  fake.clear_failures();

  ASSERT_TRUE(open("notes"));
  EXPECT_TRUE(panel_visible());
  EXPECT_EQ(fake.view(kPanelLabel)->uri, "talvio://localhost/panel.html?kind=notes&from=browser");
}

TEST_F(PanelTest, FailedShowLeavesStateAndWindowHidden) {
  fake.fail_operation_on("show_window", kPanelLabel, "cannot map");
  EXPECT_EQ(open("notes").error(), "cannot map");
  EXPECT_FALSE(panel_visible());
  EXPECT_FALSE(record().visible);
  fake.clear_failures();
  // Not taken for an open panel: the same button opens it, not toggles it.
  ASSERT_TRUE(open("notes"));
  EXPECT_TRUE(panel_visible());
  EXPECT_TRUE(record().visible);
}

TEST_F(PanelTest, FailuresOfResizeMoveEventAndFocusAreIgnored) {
  ASSERT_TRUE(open("notes"));
  close_panel(panel);
  for (const char* operation : {"set_inner_size", "move_physical", "emit_event", "focus_window"}) {
    fake.fail_operation_on(operation, kPanelLabel, "refused");
  }
  ASSERT_TRUE(open("fx"));
  EXPECT_TRUE(panel_visible());
  EXPECT_TRUE(record().visible);
  EXPECT_EQ(record().kind, "fx");

  close_panel(panel);  // an event that cannot be sent does not keep it up
  EXPECT_FALSE(panel_visible());
  EXPECT_FALSE(record().visible);
}

TEST_F(PanelTest, DescribesItselfForTheTestHooks) {
  ASSERT_TRUE(open("fx"));
  nlohmann::json described = describe(state);
  EXPECT_EQ(described["kind"], "fx");
  EXPECT_EQ(described["opener"], "browser");
  EXPECT_EQ(described["visible"], true);
  EXPECT_EQ(described["shownAt"], time.now.load());
  EXPECT_EQ(described["blurHiddenKind"], "");
  state.record().mark_broken();
  EXPECT_EQ(describe(state), (nlohmann::json{{"error", "panel state poisoned"}}));
}

}  // namespace
}  // namespace talvio::panel::testing
