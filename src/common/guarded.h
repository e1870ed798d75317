// A value behind one mutex with a "broken" flag.
//
// When an exception leaves while the lock is held, the value may be half
// changed; the lock then marks itself broken and every later lock() fails
// with "<name> poisoned" instead of handing out inconsistent data.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "common/result.h"

namespace talvio {

template <typename T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->broken_ = true;
      }
    }

    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  explicit Guarded(std::string name, T value = T{}) : name_(std::move(name)), value_(std::move(value)) {}

  Result<Guard> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (broken_) return fail(name_ + " poisoned");
    return Guard(this, std::move(lock));
  }

  // Marks the lock broken as a task failing mid-change would. Tests use it
  // to reach the "poisoned" paths without throwing through real code.
  void mark_broken() {
    std::lock_guard<std::mutex> lock(mutex_);
    broken_ = true;
  }

  // Clears the mark again, so a test can look at what a path that found the
  // lock broken left behind.
  void clear_broken() {
    std::lock_guard<std::mutex> lock(mutex_);
    broken_ = false;
  }

  bool is_broken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return broken_;
  }

 private:
  std::string name_;
  std::mutex mutex_;
  bool broken_ = false;  // only read or written with mutex_ held
  T value_;
};

}  // namespace talvio
