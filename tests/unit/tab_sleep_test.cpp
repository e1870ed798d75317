// Sleeping tabs: the rules as tables, then falling asleep and waking against
// the fake window system.
#include <set>

#include "chrome/sleep_rules.h"
#include "chrome/sleep_scheduler.h"
#include "chrome/tab_commands.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

using namespace std::chrono_literals;
using platform::WebProcessEnd;
using platform::WindowEvent;

TEST(SleepRules, WhatKeepsATabAwake) {
  struct Row {
    const char* name;
    TabFacts facts;
    AwakeReason expected;
  };
  auto with = [](auto change) {
    TabFacts facts;
    change(facts);
    return facts;
  };
  const std::vector<Row> rows = {
      {"an idle site tab", TabFacts{}, AwakeReason::None},
      {"a home tab", with([](TabFacts& f) { f.site = false; }), AwakeReason::LocalPage},
      {"already asleep", with([](TabFacts& f) { f.asleep = true; }), AwakeReason::Asleep},
      {"playing sound", with([](TabFacts& f) { f.playing_audio = true; }), AwakeReason::Playing},
      {"capturing", with([](TabFacts& f) { f.capturing = true; }), AwakeReason::Capturing},
      {"in full screen", with([](TabFacts& f) { f.full_screen = true; }), AwakeReason::FullScreen},
      {"downloading", with([](TabFacts& f) { f.downloads = 1; }), AwakeReason::Downloading},
      {"working on an answer", with([](TabFacts& f) { f.working = true; }), AwakeReason::Working},
      {"sound and microphone", with([](TabFacts& f) { f.playing_audio = f.capturing = true; }), AwakeReason::Playing},
  };
  for (const auto& row : rows) EXPECT_EQ(awake_reason(row.facts), row.expected) << row.name;
  EXPECT_EQ(awake_reason_text(AwakeReason::Playing), "This tab is playing sound.");
  EXPECT_EQ(awake_reason_text(AwakeReason::None), "");
}

TEST(SleepRules, WhenAWindowIsDue) {
  const auto since = SleepClock::time_point{} + 1h;
  struct Row {
    const char* name;
    WindowFacts window;
    std::chrono::milliseconds after;
    bool due;
  };
  const WindowFacts unseen{true, false, false, since};
  auto with = [&](auto change) {
    WindowFacts window = unseen;
    change(window);
    return window;
  };
  const std::vector<Row> rows = {
      {"visible", with([](WindowFacts& w) { w.in_sight = true; w.out_of_sight_since.reset(); }), 1h, false},
      {"minimised, 1 ms short of the delay", unseen, 999ms, false},
      {"minimised, at the delay", unseen, 1000ms, true},
      {"minimised, long after", unseen, 10h, true},
      {"kept awake", with([](WindowFacts& w) { w.kept_awake = true; }), 1h, false},
      {"the browser window", with([](WindowFacts& w) { w.sleeps_when_unseen = false; }), 1h, false},
      {"unseen, time unknown", with([](WindowFacts& w) { w.out_of_sight_since.reset(); }), 1h, false},
  };
  for (const auto& row : rows) EXPECT_EQ(window_due(row.window, since + row.after, 1s), row.due) << row.name;
  EXPECT_EQ(window_due_at(unseen, 1s), since + 1s);
}

TEST(SleepRules, DelaySetting) {
  struct Row {
    const char* text;
    std::chrono::milliseconds expected;
  };
  const auto fallback = kDefaultSleepDelay;
  const std::vector<Row> rows = {
      {nullptr, fallback}, {"", fallback},         {"1", 1000ms},     {"0.5", 500ms},   {"900", 900000ms},
      {"0", fallback},     {"-5", fallback},       {"abc", fallback}, {"12s", fallback}, {"1e12", fallback},
      {"86400", 24h},      {"86401", fallback},    {"nan", fallback}, {"inf", fallback}, {"0.0001", fallback},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(sleep_delay_from_setting(row.text), row.expected) << (row.text ? row.text : "(none)");
  }
  EXPECT_EQ(kDefaultSleepDelay, 15min);
}

class TabSleepTest : public ChromeTest {
 protected:
  std::set<std::string> kept;

  void SetUp() override {
    SleepSettings settings;
    settings.delay = 1s;
    settings.sleeps_when_unseen = [](const std::string& label) { return label.starts_with("tool-"); };
    settings.kept_awake = [this](const std::string& label) { return kept.count(label) > 0; };
    state.set_sleep_settings(settings);
  }

  // Out of sight by minimising, back by restoring, as the person would.
  void sight(const std::string& window, bool in_sight) {
    ASSERT_TRUE(in_sight ? fake.restore_window(window) : fake.minimize_window(window));
    state.wait_for_threads();
  }

  // Minimises window w and runs the sleep check `after` its delay began.
  void unseen_for(const std::string& window, std::chrono::milliseconds after) {
    sight(window, false);
    auto since = entry(window).out_of_sight_since;
    ASSERT_TRUE(since);
    sleep_due_windows(chrome, *since + after);
  }

  TabRecord tab(const std::string& window, const std::string& label) {
    for (const auto& record : entry(window).tabs) {
      if (record.label == label) return record;
    }
    ADD_FAILURE() << "no tab " << label;
    return TabRecord("");
  }

  std::vector<std::string> asleep(const std::string& window) {
    std::vector<std::string> out;
    for (const auto& record : entry(window).tabs) {
      if (record.asleep) out.push_back(record.label);
    }
    return out;
  }
};

TEST_F(TabSleepTest, AnUnseenToolWindowSleepsAtTheDelayAndWakesWhereItWas) {
  open_with_tabs("tool-x", 2);
  fake.set_scroll("tool-x-tab-site-1", {0, 300});
  fake.set_history("tool-x-tab-site-1", {2, 1});
  fake.clear_calls();

  unseen_for("tool-x", 999ms);
  EXPECT_TRUE(calls_of({"end_web_process"}).empty()) << "not before the delay";
  sleep_due_windows(chrome, *entry("tool-x").out_of_sight_since + 1s);
  EXPECT_EQ(calls_of({"end_web_process"}),
            (std::vector<std::string>{"end_web_process tool-x-tab-site-1", "end_web_process tool-x-tab-site-2"}));
  const TabRecord first = tab("tool-x", "tool-x-tab-site-1");
  EXPECT_TRUE(first.asleep);
  EXPECT_EQ(first.url, "https://one.example/");
  EXPECT_EQ(first.scroll, (platform::ScrollPosition{0, 300}));
  EXPECT_EQ(first.history, (platform::HistoryPosition{2, 1}));
  EXPECT_TRUE(window_asleep(state, "tool-x"));
  auto listed = chrome_tabs(chrome, "tool-x");
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0]["asleep"], true);
  EXPECT_EQ((*listed)[0]["url"], "https://one.example/");

  // Shown again: only the tab in front loads again.
  fake.clear_calls();
  sight("tool-x", true);
  EXPECT_EQ(calls_of({"reload"}), std::vector<std::string>{"reload tool-x-tab-site-2"});
  EXPECT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"});
  EXPECT_FALSE(window_asleep(state, "tool-x"));

  // Switching to the other wakes it, and its page scrolls back once loaded.
  ASSERT_TRUE(chrome_activate_tab(chrome, "tool-x", "tool-x-tab-site-1"));
  EXPECT_EQ(calls_of({"reload"}),
            (std::vector<std::string>{"reload tool-x-tab-site-2", "reload tool-x-tab-site-1"}));
  fake.set_scroll("tool-x-tab-site-1", {0, 0});
  fake.fire_load_finished("tool-x-tab-site-1", "https://one.example/");
  EXPECT_EQ(fake.view("tool-x-tab-site-1")->scroll, (platform::ScrollPosition{0, 300}));
  EXPECT_TRUE(asleep("tool-x").empty());
}

TEST_F(TabSleepTest, AButtonOrAnAddressOnASleepingTabBringsItsPageBack) {
  open_with_tabs("tool-x", 1);
  unseen_for("tool-x", 1s);
  ASSERT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"});
  ASSERT_TRUE(fake.view("tool-x-tab-site-1")->process_ended);

  // Back has no page to run in: the page it slept on comes back.
  fake.clear_calls();
  ASSERT_TRUE(chrome_site_nav(chrome, "tool-x", "back", std::nullopt));
  EXPECT_EQ(calls_of({"reload", "run_script"}), std::vector<std::string>{"reload tool-x-tab-site-1"});
  EXPECT_FALSE(fake.view("tool-x-tab-site-1")->process_ended);
  EXPECT_TRUE(asleep("tool-x").empty());

  // An address typed in its place loads that address, not the old page.
  sleep_due_windows(chrome, *entry("tool-x").out_of_sight_since + 10s);
  ASSERT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"});
  fake.clear_calls();
  ASSERT_TRUE(chrome_site_nav(chrome, "tool-x", "go", std::string("https://two.example/")));
  EXPECT_EQ(calls_of({"reload", "navigate"}), std::vector<std::string>{"navigate tool-x-tab-site-1"});
  EXPECT_EQ(fake.view("tool-x-tab-site-1")->uri, "https://two.example/");
  EXPECT_FALSE(fake.view("tool-x-tab-site-1")->process_ended);
  EXPECT_TRUE(asleep("tool-x").empty());
}

TEST_F(TabSleepTest, WindowsThatStayAwake) {
  open_with_tabs("tool-seen", 1);
  open_with_tabs("tool-kept", 1);
  open_with_tabs("browser", 1);
  kept.insert("tool-kept");
  unseen_for("tool-kept", 1h);
  unseen_for("browser", 1h);
  sleep_due_windows(chrome, SleepClock::now() + 1h);  // tool-seen is in sight
  EXPECT_TRUE(calls_of({"end_web_process"}).empty());
  // Keep awake switched off later: the next look sleeps it.
  kept.clear();
  sleep_due_windows(chrome, SleepClock::now() + 2h);
  EXPECT_EQ(calls_of({"end_web_process"}), std::vector<std::string>{"end_web_process tool-kept-tab-site-1"});
}

TEST_F(TabSleepTest, BusyTabsStayAwakeUntilTheyAreIdle) {
  struct Row {
    const char* name;
    std::function<void(const std::string& tab)> busy;
  };
  const std::vector<Row> rows = {
      {"playing", [&](const std::string& tab) { fake.set_page_activity(tab, {true, false, 0}); }},
      {"capturing", [&](const std::string& tab) { fake.set_page_activity(tab, {false, true, 0}); }},
      {"downloading", [&](const std::string& tab) { fake.set_page_activity(tab, {false, false, 2}); }},
      {"full screen", [&](const std::string& tab) { fake.fire_full_screen(tab, true); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    open_with_tabs("tool-busy", 2);
    row.busy("tool-busy-tab-site-2");
    unseen_for("tool-busy", 1s);
    EXPECT_EQ(asleep("tool-busy"), std::vector<std::string>{"tool-busy-tab-site-1"});
    // Looked at again a while later, idle by then.
    fake.set_page_activity("tool-busy-tab-site-2", {});
    fake.fire_full_screen("tool-busy-tab-site-2", false);
    auto next = sleep_due_windows(chrome, *entry("tool-busy").out_of_sight_since + 1s + 1ms);
    EXPECT_TRUE(asleep("tool-busy").size() == 1) << "not before the next look";
    ASSERT_TRUE(next);
    sleep_due_windows(chrome, *next);
    EXPECT_EQ(asleep("tool-busy").size(), 2u);
    EXPECT_FALSE(sleep_due_windows(chrome, *next + 1h)) << "nothing left to wait for";
    ASSERT_TRUE(fake.destroy_window("tool-busy"));
  }
}

TEST_F(TabSleepTest, PutToSleepNow) {
  open_with_tabs("browser", 3);
  ASSERT_TRUE(chrome_add_tab(chrome, "browser", "home", std::nullopt));
  ASSERT_TRUE(chrome_activate_tab(chrome, "browser", "browser-tab-site-3"));
  struct Row {
    const char* tab;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"browser-tab-site-3", "The tab in front stays awake."},
      {"browser-tab-home-4", "Talvio's own pages stay awake."},
      {"browser-tab-site-9", "no such tab"},
  };
  for (const auto& row : rows) {
    auto status = put_tab_to_sleep(chrome, "browser", row.tab, SleepCause::Asked);
    ASSERT_FALSE(status) << row.tab;
    EXPECT_EQ(status.error(), row.error);
  }
  fake.set_page_activity("browser-tab-site-2", {true, false, 0});
  EXPECT_FALSE(put_tab_to_sleep(chrome, "browser", "browser-tab-site-2", SleepCause::Asked));
  ASSERT_TRUE(put_tab_to_sleep(chrome, "browser", "browser-tab-site-1", SleepCause::Asked));
  EXPECT_EQ(put_tab_to_sleep(chrome, "browser", "browser-tab-site-1", SleepCause::Asked).error(),
            "This tab is already asleep.");
  fake.set_page_activity("browser-tab-site-2", {});
  EXPECT_EQ(put_other_tabs_to_sleep(chrome, "browser"), std::vector<std::string>{"browser-tab-site-2"});
  EXPECT_EQ(asleep("browser"), (std::vector<std::string>{"browser-tab-site-1", "browser-tab-site-2"}));
  EXPECT_FALSE(window_asleep(state, "browser")) << "the tab in front is awake";
}

TEST_F(TabSleepTest, AWindowDestroyedWhileATabFallsAsleepOrWakes) {
  for (const std::string operation : {"end_web_process", "scroll_position", "reload"}) {
    SCOPED_TRACE(operation);
    open_with_tabs("tool-gone", 1);
    if (operation == "reload") unseen_for("tool-gone", 1s);
    fake.set_call_hook([&](const std::string& op, const std::string&) {
      if (op == operation) (void)fake.destroy_window("tool-gone");
    });
    if (operation == "reload") {
      sight("tool-gone", true);
    } else {
      unseen_for("tool-gone", 1s);
    }
    fake.set_call_hook(nullptr);
    EXPECT_FALSE(has_entry("tool-gone"));
    EXPECT_FALSE(sleep_due_windows(chrome, SleepClock::now() + 1h));
  }
}

TEST_F(TabSleepTest, ATabClosedWhileAsleep) {
  open_with_tabs("tool-x", 2);
  unseen_for("tool-x", 1s);
  ASSERT_TRUE(chrome_tab_close(chrome, "tool-x", "tool-x-tab-site-1"));
  EXPECT_EQ(tab_labels("tool-x"), std::vector<std::string>{"tool-x-tab-site-2"});
  EXPECT_EQ(entry("tool-x").closed_tabs.at(0).url, "https://one.example/");
  ASSERT_TRUE(chrome_reopen_closed_tab(chrome, "tool-x"));
  EXPECT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-2"}) << "the reopened tab is awake";
  ASSERT_TRUE(chrome_tab_close(chrome, "tool-x", "tool-x-tab-site-2"));
  ASSERT_TRUE(chrome_tab_close(chrome, "tool-x", "tool-x-tab-site-3"));
  EXPECT_FALSE(has_entry("tool-x")) << "the last tab closed the window";
}

TEST_F(TabSleepTest, APageThatNeverFinishesLoadingOnWake) {
  open_with_tabs("tool-x", 1);
  fake.set_scroll("tool-x-tab-site-1", {0, 50});
  unseen_for("tool-x", 1s);
  sight("tool-x", true);
  EXPECT_TRUE(asleep("tool-x").empty());
  EXPECT_TRUE(tab("tool-x", "tool-x-tab-site-1").restore_scroll);
  // Another page finishes instead: it is not scrolled to the old place.
  fake.set_scroll("tool-x-tab-site-1", {0, 0});
  fake.fire_load_finished("tool-x-tab-site-1", "https://elsewhere.example/");
  EXPECT_EQ(fake.view("tool-x-tab-site-1")->scroll, (platform::ScrollPosition{0, 0}));
  EXPECT_FALSE(tab("tool-x", "tool-x-tab-site-1").restore_scroll);
  // It can fall asleep and wake again all the same.
  unseen_for("tool-x", 1s);
  EXPECT_EQ(asleep("tool-x").size(), 1u);
  ASSERT_TRUE(chrome_site_nav(chrome, "tool-x", "reload", std::nullopt));
  EXPECT_TRUE(asleep("tool-x").empty());
}

TEST_F(TabSleepTest, AProcessEndedUnaskedLoadsOnceInFrontThenWaits) {
  open_with_tabs("tool-x", 2);
  fake.clear_calls();
  const auto now = SleepClock::now();
  tab_process_ended(chrome, "tool-x", "tool-x-tab-site-1", WebProcessEnd::MemoryLimit, now);
  state.wait_for_threads();
  EXPECT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"}) << "behind: woken when shown";
  EXPECT_TRUE(calls_of({"reload"}).empty());

  tab_process_ended(chrome, "tool-x", "tool-x-tab-site-2", WebProcessEnd::Crashed, now);
  state.wait_for_threads();
  EXPECT_EQ(calls_of({"reload"}), std::vector<std::string>{"reload tool-x-tab-site-2"});
  tab_process_ended(chrome, "tool-x", "tool-x-tab-site-2", WebProcessEnd::MemoryLimit, now + 5s);
  state.wait_for_threads();
  EXPECT_EQ(calls_of({"reload"}).size(), 1u) << "ended again at once: left for the person";
  EXPECT_EQ(asleep("tool-x").size(), 2u);
  tab_process_ended(chrome, "tool-x", "tool-x-tab-site-2", WebProcessEnd::OnPurpose, now + 6s);
  EXPECT_EQ(asleep("tool-x").size(), 2u);
  ASSERT_TRUE(chrome_site_nav(chrome, "tool-x", "reload", std::nullopt));
  EXPECT_EQ(calls_of({"reload"}).size(), 2u);
  EXPECT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"});
}

TEST_F(TabSleepTest, ATabLeftAsleepForItsMemoryShowsOurPageUntilItsOwnIsBack) {
  open_with_tabs("tool-x", 2);
  const std::string front = "tool-x-tab-site-2";
  const auto now = SleepClock::now();
  // Behind: asleep with our page; in front the first time: loaded again instead.
  tab_process_ended(chrome, "tool-x", "tool-x-tab-site-1", WebProcessEnd::MemoryLimit, now);
  tab_process_ended(chrome, "tool-x", front, WebProcessEnd::MemoryLimit, now);
  state.wait_for_threads();
  EXPECT_EQ(fake.view("tool-x-tab-site-1")->memory_pages, std::vector<std::string>{"https://one.example/"});
  EXPECT_TRUE(fake.view(front)->memory_pages.empty());
  // A crash is not a page's memory; ended again at once, it stays with our page.
  tab_process_ended(chrome, "tool-x", front, WebProcessEnd::Crashed, now + 1s);
  EXPECT_TRUE(fake.view(front)->memory_pages.empty());
  fake.fire_load_committed(front, "https://n2.example/");
  tab_process_ended(chrome, "tool-x", front, WebProcessEnd::MemoryLimit, now + 40s);
  state.wait_for_threads();
  tab_process_ended(chrome, "tool-x", front, WebProcessEnd::MemoryLimit, now + 45s);
  EXPECT_EQ(fake.view(front)->memory_pages, std::vector<std::string>{"https://n2.example/"});
  EXPECT_EQ(tab("tool-x", front).memory_page, TabRecord::MemoryPage::Loading);

  // Our page commits: still asleep. The page's own commits next: awake.
  fake.fire_load_committed(front, "https://n2.example/");
  EXPECT_EQ(tab("tool-x", front).memory_page, TabRecord::MemoryPage::Shown);
  EXPECT_TRUE(tab("tool-x", front).asleep);
  fake.fire_load_committed(front, "https://n2.example/");
  EXPECT_FALSE(tab("tool-x", front).asleep);
  EXPECT_EQ(tab("tool-x", front).memory_page, TabRecord::MemoryPage::None);

  // The bar's Reload on our page goes back to the page's entry, not our page again.
  tab_process_ended(chrome, "tool-x", front, WebProcessEnd::MemoryLimit, now + 50s);
  fake.fire_load_committed(front, "https://n2.example/");
  fake.clear_calls();
  ASSERT_TRUE(chrome_site_nav(chrome, "tool-x", "reload", std::nullopt));
  EXPECT_EQ(calls_of({"reload", "go_back"}), std::vector<std::string>{"go_back " + front});
  EXPECT_FALSE(tab("tool-x", front).asleep);
}

TEST_F(TabSleepTest, TheSchedulerSleepsAWindowOnItsOwn) {
  open_with_tabs("tool-x", 1);
  SleepSettings settings = state.sleep_settings();
  settings.delay = 20ms;
  SleepScheduler scheduler(chrome, settings);
  sight("tool-x", false);
  const auto deadline = SleepClock::now() + 10s;
  while (asleep("tool-x").empty() && SleepClock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(asleep("tool-x"), std::vector<std::string>{"tool-x-tab-site-1"});
  scheduler.request_stop();
}

}  // namespace
}  // namespace talvio::chrome::testing
