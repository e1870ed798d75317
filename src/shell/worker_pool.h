// A fixed pool of worker threads running command tasks, with a bounded queue
// so a flood of calls is turned away instead of piling up without limit.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvio::shell {

class WorkerPool {
 public:
  WorkerPool(size_t threads, size_t max_queued);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the queue is full or the pool is stopping; the task is dropped.
  bool submit(std::function<void()> task);
  // True when no task is queued or running.
  bool idle();
  // Stops taking tasks, lets queued ones finish, joins the threads.
  void stop();
  // Stops taking tasks (queued and running ones go on).
  void close();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  size_t max_queued_;
  size_t running_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace talvio::shell
