#include "panel/panel_state.h"

#include <thread>

namespace talvio::panel {

Clock system_clock() {
  return {[]() -> std::uint64_t {
            auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
            return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
          },
          [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }};
}

PanelState::PanelState(Clock clock) : clock_(std::move(clock)) {}

PanelState::~PanelState() { wait_for_threads(); }

void PanelState::start_thread(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(threads_mutex_);
    ++running_threads_;
  }
  auto finished = [this] {
    std::lock_guard<std::mutex> lock(threads_mutex_);
    if (--running_threads_ == 0) threads_done_.notify_all();
  };
  try {
    std::thread([task = std::move(task), finished]() mutable {
      task();
      task = nullptr;  // its captures go before the state may
      finished();
    }).detach();
  } catch (const std::system_error&) {
    finished();  // no thread to be had: this focus loss goes unwatched
  }
}

void PanelState::wait_for_threads() {
  std::unique_lock<std::mutex> lock(threads_mutex_);
  threads_done_.wait(lock, [this] { return running_threads_ == 0; });
}

PanelState& process_panel_state() {
  static PanelState* state = new PanelState();
  return *state;
}

nlohmann::json describe(PanelState& state) {
  auto record = state.record().lock();
  if (!record) return {{"error", record.error()}};
  const PanelRecord& r = **record;
  return {{"kind", r.kind},
          {"opener", r.opener},
          {"shownAt", r.shown_at},
          {"visible", r.visible},
          {"blurHiddenKind", r.blur_hidden_kind},
          {"blurHiddenAt", r.blur_hidden_at}};
}

}  // namespace talvio::panel
