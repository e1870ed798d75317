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
  // Without a thread to be had the task is dropped: this focus loss goes unwatched.
  threads_.start(std::move(task));
}

void PanelState::wait_for_threads() { threads_.wait(); }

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
