// No lock is held across a window-system call: a call off the main thread
// waits on the main loop, which may itself be waiting for that lock. Builds
// with the test hooks, and the fake, abort where it happens; the chrome's own
// one-at-a-time rules are kept without holding a lock across their calls.
#include <future>
#include <optional>

#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "chrome_test_support.h"
#include "common/guarded.h"

namespace talvio::chrome::testing {
namespace {

using namespace std::chrono_literals;

enum class Where { OffTheMainThread, OnTheMainThread };

void call_holding(platform::FakeWindowSystem& fake, Guarded<int>& lock, bool held, Where where) {
  auto call = [&] {
    std::optional<Result<Guarded<int>::Guard>> guard;
    guard.emplace(lock.lock());
    if (!held) guard.reset();
    (void)fake.window_exists("main");
  };
  if (where == Where::OnTheMainThread) return call();
  std::thread(call).join();
}

TEST(LockAcrossCallsDeathTest, AGuardHeldAcrossACallThatWaitsOnTheMainLoopAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::FakeWindowSystem fake;
  Guarded<int> lock("chrome state");
  EXPECT_DEATH(call_holding(fake, lock, true, Where::OffTheMainThread),
               "window-system call 'window_exists' made while holding chrome state; no lock may be held across it");
  // What runs at once on the main thread waits for nothing, and a guard given
  // back before the call is no guard held.
  call_holding(fake, lock, true, Where::OnTheMainThread);
  call_holding(fake, lock, false, Where::OffTheMainThread);
  EXPECT_EQ(held_guards::count, 0);
}

// Long enough for any machine; only a call that waits for the held one takes it.
constexpr auto kAnswered = 10s;

TEST_F(ChromeTest, ASearchThatGetsNoAnswerHoldsUpNoOtherWindowsSearch) {
  open_with_tabs("tool-a", 1);
  open_with_tabs("tool-b", 1);
  fake.set_find_matches("tool-b-tab-site-1", "needle", 2);
  std::future<Result<FindResult>> stuck, other;  // given back after the held call is released
  HeldCall held(fake, "find", "tool-a-tab-site-1");
  stuck = std::async(std::launch::async, [&] { return chrome_find(chrome, "tool-a", "find", "needle", false); });
  held.wait_inside();
  other = std::async(std::launch::async, [&] { return chrome_find(chrome, "tool-b", "find", "needle", false); });
  ASSERT_EQ(other.wait_for(kAnswered), std::future_status::ready) << "the other window's search waited";
  auto found = other.get();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, (FindResult{1, 2}));
  held.release();
  EXPECT_TRUE(stuck.get());
}

TEST_F(ChromeTest, AnOlderSearchAnsweringLastLeavesTheNewerOneStored) {
  open_with_tabs("browser", 1);
  fake.set_find_matches("browser-tab-site-1", "old", 5);
  fake.set_find_matches("browser-tab-site-1", "new", 2);
  std::future<Result<FindResult>> older, newer;
  HeldCall held(fake, "find", "browser-tab-site-1");
  older = std::async(std::launch::async, [&] { return chrome_find(chrome, "browser", "find", "old", false); });
  held.wait_inside();
  newer = std::async(std::launch::async, [&] { return chrome_find(chrome, "browser", "find", "new", false); });
  ASSERT_EQ(newer.wait_for(kAnswered), std::future_status::ready) << "the newer search waited for the older";
  ASSERT_TRUE(newer.get());
  held.release();
  auto answer = older.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, (FindResult{1, 5})) << "each search answers its own caller";
  EXPECT_EQ(entry("browser").find.text, "new");
  EXPECT_EQ(entry("browser").find.matches, 2u);
}

TEST_F(ChromeTest, ATabShownWhileItsProcessIsEndedWakesOnceThatIsDoneWithoutWaiting) {
  SleepSettings settings;
  settings.delay = 1s;
  settings.sleeps_when_unseen = [](const std::string&) { return true; };
  state.set_sleep_settings(settings);
  open_with_tabs("tool-x", 1);
  ASSERT_TRUE(fake.minimize_window("tool-x"));
  fake.clear_calls();
  std::future_status woken = std::future_status::timeout;
  std::future<void> wake;  // a wake that waited ends once the sleep is over
  fake.set_call_hook([&](const std::string& op, const std::string&) {
    if (op != "end_web_process") return;
    fake.set_call_hook(nullptr);
    wake = std::async(std::launch::async, [&] { wake_tab(chrome, "tool-x", "tool-x-tab-site-1"); });
    woken = wake.wait_for(kAnswered);
  });
  sleep_due_windows(chrome, SleepClock::now() + 1h);
  wake.wait();
  state.wait_for_threads();
  EXPECT_EQ(woken, std::future_status::ready) << "the wake waited for the sleep";
  EXPECT_FALSE(tab_asleep(state, "tool-x", "tool-x-tab-site-1"));
  EXPECT_EQ(calls_of({"end_web_process", "reload"}),
            (std::vector<std::string>{"end_web_process tool-x-tab-site-1", "reload tool-x-tab-site-1"}));
  EXPECT_FALSE(entry("tool-x").tabs.at(0).falling_asleep);
}

}  // namespace
}  // namespace talvio::chrome::testing
