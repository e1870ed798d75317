// The one thread that puts unseen windows' tabs to sleep when they are due.
// It sleeps until the next window is due, or until a window's sight changes.
#pragma once

#include <memory>

#include "chrome/chrome_state.h"
#include "common/poked_thread.h"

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
  void poke() { thread_->poke(); }
  // Asks the thread to end. It may be inside a window-system call that needs
  // the main loop: keep the loop turning until finished(), then destroy.
  void request_stop() { thread_->request_stop(); }
  bool finished() const { return thread_->finished(); }

 private:
  Chrome chrome_;
  std::unique_ptr<PokedThread> thread_;
};

}  // namespace talvio::chrome
