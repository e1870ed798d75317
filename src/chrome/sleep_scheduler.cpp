#include "chrome/sleep_scheduler.h"

#include "chrome/tab_sleep.h"

namespace talvio::chrome {

SleepScheduler::SleepScheduler(Chrome chrome, SleepSettings settings) : chrome_(chrome) {
  settings.schedule_changed = [this] { poke(); };
  chrome_.state.set_sleep_settings(std::move(settings));
  thread_ = std::thread([this] { run(); });
}

SleepScheduler::~SleepScheduler() {
  request_stop();
  if (thread_.joinable()) thread_.join();
  SleepSettings settings = chrome_.state.sleep_settings();
  settings.schedule_changed = nullptr;
  chrome_.state.set_sleep_settings(std::move(settings));
}

void SleepScheduler::poke() {
  std::lock_guard<std::mutex> lock(mutex_);
  poked_ = true;
  wake_.notify_one();
}

void SleepScheduler::request_stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_one();
}

void SleepScheduler::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    poked_ = false;
    lock.unlock();
    auto next = sleep_due_windows(chrome_, SleepClock::now());
    lock.lock();
    auto ready = [this] { return poked_ || stopping_; };
    if (next) {
      wake_.wait_until(lock, *next, ready);
    } else {
      wake_.wait(lock, ready);
    }
  }
  finished_ = true;
}

}  // namespace talvio::chrome
