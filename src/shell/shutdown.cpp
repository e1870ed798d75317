#include "shell/shutdown.h"

#include "chrome/chrome_state.h"
#include "panel/panel_state.h"

namespace talvio::shell {

std::vector<ThreadTracker*> process_thread_trackers() {
  return {&chrome::process_chrome_state().threads(), &panel::process_panel_state().threads()};
}

bool drain_background_work(WorkerPool& pool, const std::vector<ThreadTracker*>& trackers, const LoopPump& pump,
                           int timeout_ms, const std::function<bool()>& also_idle) {
  pool.close();
  for (ThreadTracker* tracker : trackers) tracker->close();
  return pump(
      [&] {
        if (!pool.idle()) return false;
        for (ThreadTracker* tracker : trackers) {
          if (tracker->running() > 0) return false;
        }
        return !also_idle || also_idle();
      },
      timeout_ms);
}

}  // namespace talvio::shell
