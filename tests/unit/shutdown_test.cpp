// The end of a run: a new-window thread and a focus watcher started just before
// the last window closed finish before the window system is taken down. Under
// AddressSanitizer a thread left running would touch the freed window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "chrome/chrome.h"
#include "panel/panel.h"
#include "platform/fake/fake_window_system.h"
#include "shell/shutdown.h"

namespace talvio::shell {
namespace {

using namespace std::chrono_literals;

// The fake carries out every operation on the calling thread, so its "loop"
// only has posted tasks to run.
LoopPump fake_pump(platform::FakeWindowSystem& fake) {
  return [&fake](const std::function<bool()>& done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      fake.run_posted();
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  };
}

// Holds the first operation a new-window thread asks of the fake until released.
class Gate {
 public:
  void hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void wait_until_reached() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

TEST(Shutdown, ThreadsPendingWhenTheLastWindowClosesFinishBeforeTheWindowSystemGoes) {
  // The states outlive the window system here, as the process-wide ones do.
  chrome::ChromeState chrome_state;
  panel::PanelState panel_state;  // the real clock: the watcher really sleeps
  WorkerPool pool(2, 16);
  auto fake = std::make_unique<platform::FakeWindowSystem>();
  chrome::Chrome chrome{*fake, chrome_state};
  panel::Panel panel{*fake, panel_state};
  ASSERT_TRUE(chrome::chrome_open_window(chrome, "browser", "Talvio", "https://one.example/", std::nullopt));
  ASSERT_TRUE(panel::open_panel(panel, "browser", "notes", "top"));

  Gate gate;
  const auto main_thread = std::this_thread::get_id();
  fake->set_call_hook([&](const std::string& op, const std::string& label) {
    if (std::this_thread::get_id() != main_thread && op == "window_exists" && label == "browser") gate.hold();
  });
  fake->fire_open_link_in_new_tab("browser-tab-site-1", "https://two.example/");
  gate.wait_until_reached();
  fake->fire_window_event("panel", {platform::WindowEvent::Kind::FocusLost, {}, 1});
  ASSERT_EQ(chrome_state.threads().running(), 1);
  ASSERT_EQ(panel_state.threads().running(), 1);

  // The last window closes and the loop returns; the held thread goes on.
  ASSERT_TRUE(fake->close_window("browser"));
  gate.open();
  EXPECT_TRUE(drain_background_work(pool, {&chrome_state.threads(), &panel_state.threads()}, fake_pump(*fake),
                                    10000));
  EXPECT_EQ(chrome_state.threads().running(), 0);
  EXPECT_EQ(panel_state.threads().running(), 0);
  const auto calls = fake->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "is_focused panel"), calls.end()) << "the watcher asked in time";
  fake->set_call_hook(nullptr);
  fake.reset();

  // Nothing new starts once the run is ending.
  bool ran = false;
  EXPECT_FALSE(chrome_state.threads().start([&] { ran = true; }));
  EXPECT_FALSE(panel_state.threads().start([&] { ran = true; }));
  chrome_state.wait_for_threads();
  EXPECT_FALSE(ran);
}

TEST(Shutdown, ACommandStillWaitingKeepsTheDrainFromReportingDone) {
  chrome::ChromeState chrome_state;
  WorkerPool pool(1, 4);
  platform::FakeWindowSystem fake;
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  ASSERT_TRUE(pool.submit([&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release; });
  }));
  EXPECT_FALSE(drain_background_work(pool, {&chrome_state.threads()}, fake_pump(fake), 50));
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_TRUE(drain_background_work(pool, {&chrome_state.threads()}, fake_pump(fake), 10000));
  pool.stop();
}

}  // namespace
}  // namespace talvio::shell
