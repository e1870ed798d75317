// Shared set-up of the chrome and window tests: a fake window system, a
// chrome state of the test's own, and small helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chrome/chrome.h"
#include "chrome/chrome_state.h"
#include "platform/fake/fake_window_system.h"

namespace talvio::chrome::testing {

inline platform::WindowOptions window_named(const std::string& label, const std::string& title = "") {
  platform::WindowOptions options;
  options.label = label;
  options.title = title;
  return options;
}

// Runs `first` and `second` on two threads so that the second starts while the
// first is inside its window construction. The first is held there a while for
// the second to try building a window too, which a second request that is not
// held back does.
inline void overlap_constructions(platform::FakeWindowSystem& fake, const std::function<void()>& first,
                                  const std::function<void()>& second) {
  std::mutex mutex;
  std::condition_variable changed;
  bool first_inside = false, second_reached = false;
  std::thread::id first_thread;
  fake.set_call_hook([&](const std::string& op, const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    if (op == "create_window" && !first_inside) {
      first_inside = true;
      first_thread = std::this_thread::get_id();
      changed.notify_all();
      changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return second_reached; });
    } else if (op == "create_window" && std::this_thread::get_id() != first_thread) {
      second_reached = true;
      changed.notify_all();
    }
  });
  std::thread one(first);
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return first_inside; });
  }
  std::thread two(second);
  one.join();
  two.join();
  fake.set_call_hook(nullptr);
}

// Holds the first call of `operation` on `label` inside the fake (a page that
// does not answer) until released. The fake runs a copy of its hook, which can
// still be returning after this is gone, so what the hook touches is shared.
class HeldCall {
 public:
  HeldCall(platform::FakeWindowSystem& fake, std::string operation, std::string label) : fake_(fake) {
    fake_.set_call_hook([held = held_, operation, label](const std::string& op, const std::string& on) {
      if (op != operation || on != label) return;
      std::unique_lock<std::mutex> lock(held->mutex);
      if (held->inside) return;
      held->inside = true;
      held->changed.notify_all();
      held->changed.wait(lock, [&] { return held->released; });
    });
  }
  ~HeldCall() {
    release();
    fake_.set_call_hook(nullptr);
  }
  void wait_inside() {
    std::unique_lock<std::mutex> lock(held_->mutex);
    held_->changed.wait(lock, [this] { return held_->inside; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(held_->mutex);
    held_->released = true;
    held_->changed.notify_all();
  }

 private:
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false, released = false;
  };
  platform::FakeWindowSystem& fake_;
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

class ChromeTest : public ::testing::Test {
 protected:
  // The fake outlives the state, whose destructor waits for new-window threads.
  platform::FakeWindowSystem fake;
  ChromeState state;
  Chrome chrome{fake, state};

  // A browser-like window with `count` site tabs (1 … count), the last active.
  void open_with_tabs(const std::string& label, int count) {
    ASSERT_TRUE(chrome_open_window(chrome, label, "Talvio", "https://one.example/", std::nullopt));
    for (int i = 2; i <= count; ++i) {
      ASSERT_TRUE(chrome_add_tab(chrome, label, "site", "https://n" + std::to_string(i) + ".example/"));
    }
  }

  WindowEntry entry(const std::string& label) {
    auto entries = state.entries().lock();
    EXPECT_TRUE(entries);
    auto it = (*entries)->find(label);
    EXPECT_NE(it, (*entries)->end()) << label;
    return it == (*entries)->end() ? WindowEntry{} : it->second;
  }

  bool has_entry(const std::string& label) {
    auto entries = state.entries().lock();
    return entries && (*entries)->count(label) > 0;
  }

  std::vector<std::string> tab_labels(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& tab : entry(label).tabs) out.push_back(tab.label);
    return out;
  }

  std::vector<std::string> view_labels(const std::string& window) {
    std::vector<std::string> out;
    for (const auto& view : fake.web_views(window)) out.push_back(view.label);
    return out;
  }

  // The calls of these operations made so far, in order.
  std::vector<std::string> calls_of(std::initializer_list<std::string> operations) {
    std::vector<std::string> out;
    for (const auto& call : fake.calls()) {
      std::string operation = call.substr(0, call.find(' '));
      if (std::find(operations.begin(), operations.end(), operation) != operations.end()) out.push_back(call);
    }
    return out;
  }
};

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvio-chrome-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& root() const { return root_; }
  // Everything below the root, as relative paths.
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root_)) {
      out.push_back(std::filesystem::relative(item.path(), root_).string());
    }
    return out;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace talvio::chrome::testing
