// The one thread that puts unseen windows' tabs to sleep when they are due.
// It sleeps until the next window is due, or until a window's sight changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "chrome/chrome_state.h"

namespace talvio::chrome {

class SleepScheduler {
 public:
  // Installs `settings` (its schedule_changed replaced by this scheduler's)
  // and starts the thread.
  SleepScheduler(Chrome chrome, SleepSettings settings);
  ~SleepScheduler();
  SleepScheduler(const SleepScheduler&) = delete;
  SleepScheduler& operator=(const SleepScheduler&) = delete;

  // Look again now: a window's sight changed.
  void poke();
  // Asks the thread to end. It may be inside a window-system call that needs
  // the main loop: keep the loop turning until finished(), then destroy.
  void request_stop();
  bool finished() const { return finished_.load(); }

 private:
  void run();

  Chrome chrome_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;
  bool stopping_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace talvio::chrome
