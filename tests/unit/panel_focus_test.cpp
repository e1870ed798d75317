// The focus watcher, the swallowed reopen after a blur hide, and the panel's
// window matching its state under concurrent calls.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "panel_test_support.h"

namespace talvio::panel::testing {
namespace {

using platform::WindowEvent;

class PanelFocusTest : public PanelTest {
 protected:
  // The panel loses the focus `after_ms` after it was shown; the watcher
  // runs to its end (its 200 ms pass on the test clock).
  void lose_focus_after(std::uint64_t after_ms) {
    time.now += after_ms;
    fake.fire_window_event(kPanelLabel, {WindowEvent::Kind::FocusLost, {}, 1});
    state.wait_for_threads();
  }
};

TEST_F(PanelFocusTest, HidesOnlyOnceShownForFourHundredMilliseconds) {
  // The check comes 200 ms after the loss.
  struct Case {
    std::uint64_t lost_after;
    bool hides;
  } cases[] = {{0, false}, {199, false}, {200, true}, {5000, true}};
  for (const auto& c : cases) {
    close_panel(panel);
    time.now += 1000;  // past any reopen rule of the row before
    ASSERT_TRUE(open("notes"));
    std::uint64_t shown_at = record().shown_at;
    lose_focus_after(c.lost_after);
    EXPECT_EQ(panel_visible(), !c.hides) << c.lost_after;
    EXPECT_EQ(record().visible, !c.hides) << c.lost_after;
    if (c.hides) {
      EXPECT_EQ(record().blur_hidden_kind, "notes");
      EXPECT_EQ(record().blur_hidden_at, shown_at + c.lost_after + 200);
      EXPECT_EQ(panel_events().back(), hidden_event());
    }
  }
}

TEST_F(PanelFocusTest, FocusComingBackWithinTheSettleTimeKeepsItOpen) {
  ASSERT_TRUE(open("notes"));
  time.on_sleep([&] { (void)fake.focus_window(kPanelLabel); });
  lose_focus_after(1000);
  EXPECT_TRUE(panel_visible());
  EXPECT_TRUE(record().visible);
}

TEST_F(PanelFocusTest, AFocusQueryThatFailsCountsAsUnfocused) {
  ASSERT_TRUE(open("notes"));
  time.on_sleep([&] {
    (void)fake.focus_window(kPanelLabel);
    fake.fail_operation_on("is_focused", kPanelLabel, "no answer");
  });
  lose_focus_after(1000);
  EXPECT_FALSE(panel_visible());
  EXPECT_EQ(record().blur_hidden_kind, "notes");
}

TEST_F(PanelFocusTest, WatcherDoesNothingWithABrokenLockOrAHiddenPanel) {
  ASSERT_TRUE(open("notes"));
  close_panel(panel);
  fake.clear_calls();
  lose_focus_after(1000);  // hidden already: nothing to hide
  EXPECT_TRUE(calls_of("hide_window").empty());
  EXPECT_EQ(record().blur_hidden_kind, "");

  ASSERT_TRUE(open("notes"));
  state.record().mark_broken();
  fake.clear_calls();
  lose_focus_after(1000);
  EXPECT_TRUE(panel_visible());
  EXPECT_TRUE(calls_of("hide_window").empty());
  EXPECT_TRUE(calls_of("emit_event").empty());
}

TEST_F(PanelFocusTest, SeveralWatchersAtOnceHideOnce) {
  ASSERT_TRUE(open("fx"));
  time.now += 1000;
  for (int i = 0; i < 4; ++i) fake.fire_window_event(kPanelLabel, {WindowEvent::Kind::FocusLost, {}, 1});
  state.wait_for_threads();
  EXPECT_FALSE(panel_visible());
  EXPECT_EQ(panel_events(), std::vector<std::string>{hidden_event()});
}

TEST_F(PanelFocusTest, ReopenRightAfterABlurHideIsSwallowedForThreeHundredFiftyMilliseconds) {
  struct Case {
    const char* name;
    std::int64_t later_ms;
    std::string kind;
    bool opens;
  } cases[] = {
      {"same click", 0, "notes", false},
      {"349 ms later", 349, "notes", false},
      {"350 ms later", 350, "notes", true},
      {"another kind at once", 10, "fx", true},
      {"clock went back", -5000, "notes", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(open(c.kind == "notes" ? "windows" : "notes")) << c.name;  // some other view is up
    ASSERT_TRUE(open("notes")) << c.name;
    time.now += 1000;
    hide_panel(panel, HideReason::Blur);
    ASSERT_EQ(record().blur_hidden_kind, "notes");
    time.now += static_cast<std::uint64_t>(c.later_ms);
    fake.clear_calls();

    ASSERT_TRUE(open(c.kind)) << c.name;
    EXPECT_EQ(panel_visible(), c.opens) << c.name;
    EXPECT_EQ(record().visible, c.opens) << c.name;
    if (!c.opens) {
      EXPECT_TRUE(fake.calls().empty()) << c.name;
      EXPECT_EQ(record().blur_hidden_kind, "") << c.name << ": the rule disarms on first use";
      EXPECT_EQ(record().blur_hidden_at, 0u) << c.name;
      ASSERT_TRUE(open(c.kind)) << c.name;  // the next press opens
      EXPECT_TRUE(panel_visible()) << c.name;
    }
    close_panel(panel);
    time.now += 10'000;
  }
}

TEST_F(PanelFocusTest, DashboardNotesPressedAgainClosesWhicheverArrivesFirst) {
  add_caller("main", {0, 0, 1440, 900});
  // The command first: the toggle closes it.
  ASSERT_TRUE(open("notes", "main"));
  time.now += 2000;
  ASSERT_TRUE(open("notes", "main"));
  EXPECT_FALSE(panel_visible());
  lose_focus_after(0);  // the focus loss of that click comes after
  EXPECT_FALSE(panel_visible());

  // The blur first: it hides the panel and the click's command is swallowed.
  time.now += 2000;
  ASSERT_TRUE(open("notes", "main"));
  lose_focus_after(2000);
  EXPECT_FALSE(panel_visible());
  time.now += 120;
  ASSERT_TRUE(open("notes", "main"));
  EXPECT_FALSE(panel_visible());
  EXPECT_FALSE(record().visible);
}

TEST_F(PanelFocusTest, WatcherLeavesAPanelWindowThatIsGoneAlone) {
  ASSERT_TRUE(open("notes"));
  time.on_sleep([&] { (void)fake.destroy_window(kPanelLabel); });
  time.now += 1000;
  fake.fire_window_event(kPanelLabel, {WindowEvent::Kind::FocusLost, {}, 1});
  state.wait_for_threads();
  EXPECT_EQ(record().blur_hidden_kind, "");
  EXPECT_TRUE(record().visible);
}

// An open and a close (or a focus loss) at the same moment, many times: once
// both are done, the window is shown exactly when the state says so.
TEST_F(PanelFocusTest, WindowVisibilityMatchesTheStateUnderConcurrentCalls) {
  // Window operations take a moment, as they do on a real event loop.
  fake.set_call_hook([](const std::string& operation, const std::string& label) {
    if (label == kPanelLabel && (operation == "show_window" || operation == "hide_window")) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const char* kinds[] = {"notes", "fx", "windows"};
  int mismatches = 0;
  for (int round = 0; round < 150; ++round) {
    time.now += 1000;  // every focus loss may hide; no reopen rule applies
    std::latch start(2);
    std::thread opener([&] {
      start.arrive_and_wait();
      (void)open(kinds[round % 3]);
    });
    std::thread closer([&] {
      start.arrive_and_wait();
      if (round % 2) {
        close_panel(panel);
      } else {
        fake.fire_window_event(kPanelLabel, {WindowEvent::Kind::FocusLost, {}, 1});
      }
    });
    opener.join();
    closer.join();
    state.wait_for_threads();
    if (panel_visible() != record().visible) ++mismatches;
  }
  fake.set_call_hook(nullptr);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace talvio::panel::testing
