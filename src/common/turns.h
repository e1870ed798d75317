// One piece of work at a time per name (building window "tool-x"), marked in
// a table rather than held as a mutex: whoever has the turn may call the
// window system and wait on the main loop, and holds no lock meanwhile.
// Another thread asking for the same name waits for the turn to be given back;
// the thread that has it may ask again (a construction that calls another).
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace talvio {

class Turns {
 public:
  class Turn {
   public:
    Turn(Turns* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), name_(std::move(other.name_)) {}
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
      if (owner_) owner_->give_back(name_);
    }

   private:
    Turns* owner_;
    std::string name_;
  };

  Turns() = default;
  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;

  // Returns once this thread has the turn of `name`.
  Turn take(const std::string& name) {
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    given_back_.wait(lock, [&] {
      auto it = taken_.find(name);
      return it == taken_.end() || it->second.thread == self;
    });
    auto& taken = taken_[name];
    taken.thread = self;
    ++taken.depth;
    return Turn(this, name);
  }

  // Whether some thread has the turn of `name` (for tests).
  bool taken(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_.count(name) > 0;
  }

 private:
  struct Taken {
    std::thread::id thread;
    int depth = 0;
  };

  void give_back(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = taken_.find(name);
      if (it == taken_.end() || --it->second.depth > 0) return;
      taken_.erase(it);
    }
    given_back_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable given_back_;
  std::map<std::string, Taken> taken_;
};

}  // namespace talvio
