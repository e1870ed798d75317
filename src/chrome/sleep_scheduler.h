// The one thread that puts unseen windows' tabs to sleep when they are due.
// It sleeps until the next window is due, or until poked: a window's sight
// changed. Before destroying it, request_stop() and keep the main loop
// turning until finished(): a round may be inside a window-system call.
#pragma once

#include "chrome/chrome_state.h"
#include "common/poked_thread.h"

namespace talvio::chrome {

class SleepScheduler : public PokedThread {
 public:
  // Installs `settings` (its schedule_changed replaced by this scheduler's)
  // and starts the thread.
  SleepScheduler(Chrome chrome, SleepSettings settings);
  ~SleepScheduler();

 private:
  Chrome chrome_;
};

}  // namespace talvio::chrome
