// One worker thread that runs tasks in order from a bounded queue: work that
// starts on the main loop but must wait on it (opening a tab asks the main
// loop for every step) goes here instead of a thread per request.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace talvio {

class SerialWorker {
 public:
  explicit SerialWorker(std::size_t max_queued) : max_queued_(max_queued) {}
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;
  // Runs what is queued, then ends the thread.
  ~SerialWorker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // False when the queue is full or no thread can be had; the task is dropped.
  bool submit(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || queue_.size() >= max_queued_) return false;
      if (!thread_.joinable()) {
        try {
          thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
          return false;
        }
      }
      queue_.push_back(std::move(task));
    }
    wake_.notify_all();
    return true;
  }

  // Returns once nothing is queued or running.
  void wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping and drained
        task = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
      }
      try {
        task();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "talvio: a task failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "talvio: a task failed\n");
      }
      task = nullptr;  // its captures go before the owner may
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t max_queued_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace talvio
