// Detached worker threads that their owner can wait for before it goes away,
// and that can be closed to new work when the program ends.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace talvio {

class ThreadTracker {
 public:
  ThreadTracker() = default;
  ThreadTracker(const ThreadTracker&) = delete;
  ThreadTracker& operator=(const ThreadTracker&) = delete;
  ~ThreadTracker() { wait(); }

  // Runs `task` on a detached thread. False when the tracker is closed or the
  // system has no thread to give; the task is then dropped without running.
  bool start(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return false;
      ++running_;
    }
    try {
      std::thread([this, task = std::move(task)]() mutable {
        task();
        task = nullptr;  // its captures go before the owner may
        finished();
      }).detach();
      return true;
    } catch (const std::system_error&) {
      finished();
      return false;
    }
  }

  // Returns once no thread started here is running.
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
  }

  // From now on start() refuses: what runs may finish, nothing new begins.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }

  // Whether close() was called: a thread that only waits may give up.
  bool closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }

  // Threads started here that have not finished yet.
  int running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }

 private:
  void finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  int running_ = 0;
  bool closed_ = false;
};

}  // namespace talvio
