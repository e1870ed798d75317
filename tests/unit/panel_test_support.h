// A panel on the fake window system with a clock the test sets, and one
// caller window ("browser") whose client area is at a known place.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "panel/panel.h"
#include "platform/fake/fake_window_system.h"
#include "platform/page_api.h"

namespace talvio::panel::testing {

// Time stands still unless the test moves it; sleeping moves it by the
// slept time and then runs the test's hook (a focus coming back, say).
class TestClock {
 public:
  std::atomic<std::uint64_t> now{1'700'000'000'000};

  void on_sleep(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }
  Clock clock() {
    return {[this] { return now.load(); },
            [this](std::chrono::milliseconds duration) {
              now += static_cast<std::uint64_t>(duration.count());
              std::function<void()> hook;
              {
                std::lock_guard<std::mutex> lock(mutex_);
                hook = hook_;
              }
              if (hook) hook();
            }};
  }

 private:
  std::mutex mutex_;
  std::function<void()> hook_;
};

inline platform::WindowOptions caller_window(const std::string& label) {
  platform::WindowOptions options;
  options.label = label;
  options.inner_size = {1200, 800};
  return options;
}

class PanelTest : public ::testing::Test {
 protected:
  // Declared first so that it outlives the state's focus watchers.
  platform::FakeWindowSystem fake;
  TestClock time;
  PanelState state{time.clock()};
  Panel panel{fake, state};

  void SetUp() override {
    add_caller("browser", {100, 50, 1200, 800});
    fake.set_monitor(platform::Rect{0, 0, 1920, 1080});
  }

  void add_caller(const std::string& label, platform::Rect client) {
    ASSERT_TRUE(fake.create_window(caller_window(label)));
    fake.set_client_physical(label, client);
    fake.clear_calls();
  }

  Status open(const std::string& kind, const std::string& caller = "browser", const std::string& anchor = "top") {
    return open_panel(panel, caller, kind, anchor);
  }

  PanelRecord record() {
    auto guard = state.record().lock();
    EXPECT_TRUE(guard) << "panel state unexpectedly poisoned";
    return guard ? **guard : PanelRecord{};
  }

  bool panel_visible() {
    auto window = fake.window(kPanelLabel);
    return window && window->visible;
  }

  // The events the panel page has been sent, in order.
  std::vector<std::string> panel_events() {
    auto view = fake.view(kPanelLabel);
    return view ? view->scripts : std::vector<std::string>{};
  }

  static std::string show_event(const std::string& kind, const std::string& from) {
    return platform::event_dispatch_script("panel-show", {{"kind", kind}, {"from", from}});
  }
  static std::string hidden_event() { return platform::event_dispatch_script("panel-hidden", nullptr); }

  // Every call that reached the fake naming `operation`.
  std::vector<std::string> calls_of(const std::string& operation) {
    std::vector<std::string> out;
    for (const auto& call : fake.calls()) {
      if (call.rfind(operation + " ", 0) == 0 || call == operation) out.push_back(call);
    }
    return out;
  }
};

}  // namespace talvio::panel::testing
