// Following tabs' activity on the fake window system with a clock held by the
// test: the signals of a tab's view and its observer's counters give its
// activity, the pages hear of each change, and a finish out of sight is told
// once, as the person chose.
#include <gtest/gtest.h>

#include "chrome/activity_watch.h"
#include "chrome/tab_commands.h"
#include "chrome/tab_sleep.h"
#include "chrome_test_support.h"

namespace talvio::chrome {
namespace {

using namespace std::chrono_literals;
using testing::ChromeTest;
using platform::PageSignal;


class ActivityWatchTest : public ChromeTest {
 protected:
  ActivityClock::time_point now{};
  std::vector<FinishNotice> sent;
  bool quiet = false;
  bool notify = true;
  std::string kWindow = "tool-x";
  std::string kTab = "tool-x-tab-site-1";

  // Opens window `label` and follows it from here on.
  void open(const std::string& label) {
    kWindow = label;
    kTab = label + "-tab-site-1";
    ASSERT_TRUE(chrome_open_window(chrome, kWindow, "Talvio \u2014 X", "https://chat.example/", std::nullopt));
    fake.fire_title_changed(kTab, "Chat \u202Eabout\u0007 things");
  }

  void SetUp() override {
    ActivitySettings settings;
    settings.notify_when_done = [this](const std::string&, const std::string&) { return notify; };
    settings.do_not_disturb = [this] { return quiet; };
    settings.tool_name = [](const std::string&, const std::string&) { return std::string("X"); };
    settings.send_notice = [this](const FinishNotice& notice) { sent.push_back(notice); };
    settings.clock = [this] { return now; };
    state.set_activity_settings(std::move(settings));
    open("tool-x");
  }

  void step(std::chrono::milliseconds by = kObserverInterval) {
    now += by;
    (void)watch_working_tabs(chrome, now);
  }
  std::string activity(const std::string& tab = "") {
    if (!has_entry(kWindow)) return "gone";
    for (const auto& record : entry(kWindow).tabs) {
      if (record.label == (tab.empty() ? kTab : tab)) return activity_name(record.activity.activity());
    }
    return "gone";
  }
  // The person sends a question; the page shows its Stop button.
  void ask(std::string tab = "") {
    if (tab.empty()) tab = kTab;
    fake.fire_page_signal(tab, {PageSignal::Kind::Input});
    fake.set_observer_counts(tab, {++inputs_, 0, true});
    step();
  }
  void finish(std::string tab = "") {
    if (tab.empty()) tab = kTab;
    fake.set_observer_counts(tab, {inputs_, 0, false});
    for (int i = 0; i < 6; ++i) step();
  }
  bool urgent() { return fake.window(kWindow)->urgent; }

 private:
  std::uint64_t inputs_ = 0;
};

TEST_F(ActivityWatchTest, AFinishIsToldAsThePersonChose) {
  struct Row {
    const char* name;
    std::function<void(ActivityWatchTest&)> look_elsewhere;
    bool quiet;
    bool notify;
    std::size_t notices;
    bool urgent;
    const char* after;
  };
  const std::vector<Row> rows = {
      {"seen: focused with the tab in front", [](ActivityWatchTest&) {}, false, true, 0, false, "idle"},
      {"the window not focused",
       [this](ActivityWatchTest&) { fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1}); },
       false, true, 1, true, "done"},
      {"another tab in front of the focused window",
       [this](ActivityWatchTest&) { ASSERT_TRUE(chrome_add_tab(chrome, kWindow, "site", "https://two.example/")); },
       false, true, 1, false, "done"},
      {"do not disturb",
       [this](ActivityWatchTest&) { fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1}); },
       true, true, 0, false, "done"},
      {"notify when done switched off",
       [this](ActivityWatchTest&) { fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1}); },
       false, false, 0, false, "done"},
  };
  int n = 0;
  for (const auto& row : rows) {
    open("tool-row" + std::to_string(++n));
    sent.clear();
    quiet = row.quiet;
    notify = row.notify;
    ask();
    EXPECT_EQ(activity(), "working") << row.name;
    row.look_elsewhere(*this);
    finish();
    EXPECT_EQ(sent.size(), row.notices) << row.name;
    EXPECT_EQ(urgent(), row.urgent) << row.name;
    EXPECT_EQ(activity(), row.after) << row.name;
    if (!sent.empty()) {
      EXPECT_EQ(sent[0].title, "X has finished");
      EXPECT_EQ(sent[0].body, "Chat about things");
      EXPECT_EQ(sent[0].window_label, kWindow);
      EXPECT_EQ(sent[0].tab_label, kTab);
    }
  }
}

TEST_F(ActivityWatchTest, EachChangeIsNewsForTheTopBar) {
  auto news = [&] {
    auto scripts = fake.view(kWindow + "-bar")->scripts;
    return std::count_if(scripts.begin(), scripts.end(),
                         [](const std::string& s) { return s.find("chrome-tabs") != std::string::npos; });
  };
  fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1});
  const auto before = news();
  ask();
  EXPECT_EQ(news(), before + 1);
  finish();
  EXPECT_EQ(news(), before + 2);
  auto tabs = chrome_tabs(chrome, kWindow);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->at(0).at("activity"), "done");
  EXPECT_EQ(activity_name(window_activity(state, kWindow)), std::string("done"));
}

TEST_F(ActivityWatchTest, AtMostOneNoticePerTabInTenSeconds) {
  fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1});
  ask();
  finish();
  ask();
  finish();
  EXPECT_EQ(sent.size(), 1u) << "a second finish within ten seconds";
  step(10s);
  ask();
  finish();
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(ActivityWatchTest, SeeingTheTabClearsItsMarkAndTheUrgency) {
  fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1});
  ask();
  finish();
  ASSERT_EQ(activity(), "done");
  ASSERT_TRUE(urgent());
  fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusGained, {}, 1});
  state.wait_for_threads();
  EXPECT_EQ(activity(), "idle");
  EXPECT_FALSE(urgent());
}

TEST_F(ActivityWatchTest, ClickingTheNoticeBringsTheTabForward) {
  ASSERT_TRUE(chrome_add_tab(chrome, kWindow, "site", "https://two.example/"));
  ASSERT_TRUE(fake.minimize_window(kWindow));
  fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1});
  ask();
  finish();
  ASSERT_EQ(sent.size(), 1u);
  show_finished_tab(chrome, sent[0].window_label, sent[0].tab_label);
  EXPECT_EQ(entry(kWindow).active, kTab);
  EXPECT_TRUE(fake.window(kWindow)->focused);
  EXPECT_EQ(activity(), "idle");
  EXPECT_FALSE(urgent());
  // A window gone meanwhile: its notice is taken back; a click does nothing.
  std::vector<std::string> withdrawn;
  auto settings = state.activity_settings();
  settings.withdraw_notice = [&](const std::string& tab) { withdrawn.push_back(tab); };
  state.set_activity_settings(settings);
  ASSERT_TRUE(fake.destroy_window(kWindow));
  EXPECT_EQ(withdrawn, std::vector<std::string>{kTab}) << "only the tab that had a notice";
  show_finished_tab(chrome, kWindow, kTab);
}

TEST_F(ActivityWatchTest, APageGoneWhileWorkingTellsNothing) {
  struct Row {
    const char* name;
    std::function<void(ActivityWatchTest&)> end;
  };
  const std::vector<Row> rows = {
      {"its process ended",
       [this](ActivityWatchTest&) { fake.fire_web_process_ended(kTab, platform::WebProcessEnd::Crashed); }},
      {"another page committed", [this](ActivityWatchTest&) { fake.fire_load_committed(kTab, "https://other.example/"); }},
      {"its window was destroyed", [this](ActivityWatchTest&) { ASSERT_TRUE(fake.destroy_window(kWindow)); }},
  };
  int n = 0;
  for (const auto& row : rows) {
    open("tool-gone" + std::to_string(++n));
    sent.clear();
    fake.fire_window_event(kWindow, {platform::WindowEvent::Kind::FocusLost, {}, 1});
    ask();
    ASSERT_EQ(activity(), "working") << row.name;
    row.end(*this);
    finish();
    step(10s);
    EXPECT_TRUE(sent.empty()) << row.name;
    EXPECT_NE(activity(), "working") << row.name;
  }
}

TEST_F(ActivityWatchTest, AnUntouchedTabIsNeverRead) {
  fake.set_observer_counts(kTab, {0, 500, true});
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(fake.view(kTab)->observer_reads, 0u);
  EXPECT_EQ(activity(), "idle");
  ask();
  EXPECT_GT(fake.view(kTab)->observer_reads, 0u);
}

TEST_F(ActivityWatchTest, AWorkingTabDoesNotSleep) {
  ASSERT_TRUE(chrome_add_tab(chrome, kWindow, "site", "https://two.example/"));
  ask(kTab);
  ASSERT_EQ(activity(), "working");
  auto refused = put_tab_to_sleep(chrome, kWindow, kTab, SleepCause::Asked);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This tab is still working on an answer.");
  finish(kTab);
  EXPECT_TRUE(put_tab_to_sleep(chrome, kWindow, kTab, SleepCause::Asked));
}

TEST(FinishNoticeBody, PlainAndShort) {
  EXPECT_EQ(finish_notice_body("\u202Eabc\u0007\u200Bd\n"), "abcd");
  EXPECT_EQ(finish_notice_body(std::string(5000, 'x')), std::string(100, 'x'));
  const std::string accented = "\u00e9";
  std::string long_text;
  for (int i = 0; i < 150; ++i) long_text += accented;
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += accented;
  EXPECT_EQ(finish_notice_body(long_text), hundred);
  EXPECT_EQ(finish_notice_body(""), "");
}

}  // namespace
}  // namespace talvio::chrome
