#include "chrome/sleep_scheduler.h"

#include "chrome/tab_sleep.h"

namespace talvio::chrome {

SleepScheduler::SleepScheduler(Chrome chrome, SleepSettings settings)
    : PokedThread([chrome]() mutable { return sleep_due_windows(chrome, SleepClock::now()); }), chrome_(chrome) {
  settings.schedule_changed = [this] { poke(); };
  chrome_.state.set_sleep_settings(std::move(settings));
  poke();  // with the settings in place
}

SleepScheduler::~SleepScheduler() {
  SleepSettings settings = chrome_.state.sleep_settings();
  settings.schedule_changed = nullptr;
  chrome_.state.set_sleep_settings(std::move(settings));
}

}  // namespace talvio::chrome
