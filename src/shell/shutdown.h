// The end of a run: after the event loop returned, nothing new may start, and
// whatever still runs off the main thread (commands, new-window threads, focus
// watchers) must finish while the window system it talks to still exists.
#pragma once

#include <functional>
#include <vector>

#include "common/thread_tracker.h"
#include "shell/worker_pool.h"

namespace talvio::shell {

// Serves the window system's main loop until `done` holds; false when
// `timeout_ms` ran out first.
using LoopPump = std::function<bool(const std::function<bool()>& done, int timeout_ms)>;

// The trackers of the short-lived threads the program starts: the chrome
// state's new-window threads and the panel's focus watchers.
std::vector<ThreadTracker*> process_thread_trackers();

// Closes the pool and the trackers to new work, then pumps the loop until the
// pool, every tracker and `also_idle` (when given) report nothing running.
// False when that did not happen within `timeout_ms`: something still waits,
// and the window system must then not be taken down under it.
bool drain_background_work(WorkerPool& pool, const std::vector<ThreadTracker*>& trackers, const LoopPump& pump,
                           int timeout_ms, const std::function<bool()>& also_idle = nullptr);

}  // namespace talvio::shell
