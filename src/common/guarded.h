// A value behind one mutex with a "broken" flag.
//
// When an exception leaves while the lock is held, the value may be half
// changed; the lock then marks itself broken and every later lock() fails
// with "<name> poisoned" instead of handing out inconsistent data.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "common/result.h"

namespace talvio {

// How many guards of any Guarded this thread holds, and the name of the last
// one taken: a window-system call that waits on the main loop must find none.
namespace held_guards {

inline thread_local int count = 0;
inline thread_local const std::string* last_name = nullptr;
inline std::atomic<bool> checking{false};

// Turned on by builds with the test hooks and by the fake window system.
inline void check_across_platform_calls(bool on) { checking = on; }

// Aborts, when checking is on, if this thread holds a guard: `call` is about
// to wait for the main loop, which may itself be waiting for that guard.
inline void expect_none(const char* call) {
  if (!checking || count == 0) return;
  std::fprintf(stderr, "talvio: window-system call '%s' made while holding %s; no lock may be held across it\n",
               call, last_name ? last_name->c_str() : "a lock");
  std::abort();
}

}  // namespace held_guards

template <typename T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {
      ++held_guards::count;
      previous_name_ = std::exchange(held_guards::last_name, &owner_->name_);
    }
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_),
          previous_name_(other.previous_name_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      if (!owner_) return;  // moved from
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) owner_->broken_ = true;
      --held_guards::count;
      held_guards::last_name = previous_name_;
    }

    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
    const std::string* previous_name_ = nullptr;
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
