// The panel state: what the one panel window shows, for whom, since when,
// and whether it last hid itself by losing the focus. One lock guards it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "common/guarded.h"
#include "common/thread_tracker.h"

namespace talvio::panel {

struct PanelRecord {
  std::string kind;    // the kind last shown
  std::string opener;  // label of the window whose page last opened the panel, unfiltered
  std::uint64_t shown_at = 0;
  bool visible = false;
  std::string blur_hidden_kind;  // empty when cleared
  std::uint64_t blur_hidden_at = 0;
};

// Wall-clock time and sleeping, replaceable so tests can set the time.
struct Clock {
  std::function<std::uint64_t()> now_ms;  // ms since 1970; 0 before it
  std::function<void(std::chrono::milliseconds)> sleep;
};
Clock system_clock();

class PanelState {
 public:
  explicit PanelState(Clock clock = system_clock());
  // Waits for the focus watchers still running.
  ~PanelState();
  PanelState(const PanelState&) = delete;
  PanelState& operator=(const PanelState&) = delete;

  Guarded<PanelRecord>& record() { return record_; }
  const Clock& clock() const { return clock_; }

  // Held by every open and hide for the whole of its window operations, so
  // that one's show cannot land after another's hide and leave the window
  // visible while the state says hidden. Taken only off the main thread.
  std::unique_lock<std::mutex> sequence() { return std::unique_lock<std::mutex>(sequence_); }

  // Runs `task` on a short-lived thread of its own.
  void start_thread(std::function<void()> task);
  // Returns once no thread started by start_thread is running.
  void wait_for_threads();
  // The tracker of those threads (the program closes it and waits at exit).
  ThreadTracker& threads() { return threads_; }

 private:
  Guarded<PanelRecord> record_{"panel state"};
  Clock clock_;
  std::mutex sequence_;
  ThreadTracker threads_;
};

// The program's one panel state. Never destroyed: a focus watcher may still
// wait on the event loop while the program ends.
PanelState& process_panel_state();

// The state as JSON (for the test hooks), or {"error": "panel state poisoned"}.
nlohmann::json describe(PanelState& state);

}  // namespace talvio::panel
