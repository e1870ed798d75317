// Tasks queued under one name run one after another, in the order queued, on
// one tracked thread per name that has work waiting; different names run
// beside each other. The thread ends when its queue is empty.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "common/thread_tracker.h"

namespace talvio {

class SerialQueues {
 public:
  explicit SerialQueues(ThreadTracker& threads) : threads_(threads) {}
  SerialQueues(const SerialQueues&) = delete;
  SerialQueues& operator=(const SerialQueues&) = delete;

  // Queues `task` behind the earlier ones of `name`. False, and dropped, when
  // the tracker takes no new thread (the run is ending) and none is draining.
  bool post(const std::string& name, std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto [it, first] = queues_.try_emplace(name);
      it->second.push_back(std::move(task));
      if (!first) return true;  // its thread takes it in turn
    }
    if (threads_.start([this, name] { drain(name); })) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    queues_.erase(name);
    return false;
  }

  // Tasks of `name` still waiting, the running one not counted.
  std::size_t waiting(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = queues_.find(name);
    return it == queues_.end() || it->second.empty() ? 0 : it->second.size();
  }

 private:
  // A name present in queues_ has its thread; the entry goes with the thread.
  void drain(const std::string& name) {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = queues_.find(name);
        if (it->second.empty()) {
          queues_.erase(it);
          return;
        }
        task = std::move(it->second.front());
        it->second.pop_front();
      }
      task();
    }
  }

  ThreadTracker& threads_;
  std::mutex mutex_;
  std::map<std::string, std::deque<std::function<void()>>> queues_;
};

}  // namespace talvio
