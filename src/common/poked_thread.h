// A thread that runs one round of work again and again: after each round it
// waits until the time the round gave, or until poked, or, when the round
// gave no time, until poked.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace talvio {

class PokedThread {
 public:
  using Round = std::function<std::optional<std::chrono::steady_clock::time_point>()>;

  // Starts the thread; the first round runs at once.
  explicit PokedThread(Round round) : round_(std::move(round)), thread_([this] { run(); }) {}
  ~PokedThread() {
    request_stop();
    if (thread_.joinable()) thread_.join();
  }
  PokedThread(const PokedThread&) = delete;
  PokedThread& operator=(const PokedThread&) = delete;

  // Run a round now.
  void poke() {
    std::lock_guard<std::mutex> lock(mutex_);
    poked_ = true;
    wake_.notify_one();
  }
  // Asks the thread to end after its round. A round may be inside a call that
  // needs the main loop: keep the loop turning until finished().
  void request_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  bool finished() const { return finished_.load(); }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      poked_ = false;
      lock.unlock();
      auto next = round_();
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

  Round round_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;
  bool stopping_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace talvio
