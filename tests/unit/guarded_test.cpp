/*
 * Checks a value that can be reached only through a lock, and the rule that an exception thrown
 * while the lock is held makes later locks fail. Each test takes a guard, asks whether it is ok
 * and only then reaches the value through it. The two middle cases draw the limits: an exception
 * after release, or one already under way when the guard is made, does no harm.
 */
#include "common/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace talvio {
namespace {

TEST(Guarded, LockGivesTheValueAndKeepsChanges) {
  Guarded<int> state("test state", 41);
  {
    // The braces end the guard's life and so release the lock before it is taken again.
    auto guard = state.lock();
    ASSERT_TRUE(guard.ok());
    **guard += 1;
  }
  auto again = state.lock();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(**again, 42);
}

TEST(Guarded, ExceptionWhileHeldPoisonsEveryLaterLock) {
  Guarded<std::vector<int>> state("chrome state");
  try {
    auto guard = state.lock();
    ASSERT_TRUE(guard.ok());
    (*guard)->push_back(1);
    // Thrown with the guard still alive, so the guard is destroyed by unwinding.
    throw std::runtime_error("failed mid-change");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.is_broken());
  // Tried twice, because a refused lock must not clear the broken state.
  for (int i = 0; i < 2; ++i) {
    auto guard = state.lock();
    ASSERT_FALSE(guard.ok());
    EXPECT_EQ(guard.error(), "chrome state poisoned");
  }
}

TEST(Guarded, ExceptionAfterTheLockWasReleasedDoesNotPoison) {
  Guarded<int> state("panel state");
  try {
    { auto guard = state.lock(); ASSERT_TRUE(guard.ok()); }
    throw std::runtime_error("unrelated failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.lock().ok());
}

TEST(Guarded, LockTakenWhileUnwindingAnotherExceptionStaysHealthy) {
  // A guard created inside a destructor that runs during unwinding must not
  // mistake the outer exception for its own failure.
  Guarded<int> state("store write lock");
  struct TouchOnUnwind {
    Guarded<int>* state;
    ~TouchOnUnwind() {
      auto guard = state->lock();
      if (guard.ok()) **guard = 7;
    }
  };
  try {
    // Destroyed while the exception below unwinds, which runs its destructor and takes the lock.
    TouchOnUnwind touch{&state};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  auto guard = state.lock();
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ(**guard, 7);
}

TEST(Guarded, ConcurrentIncrementsAreNotLost) {
  Guarded<long> counter("counter", 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        // Locked anew for each step, so the threads can interleave; 4 times 10000 gives 40000.
        auto guard = counter.lock();
        ASSERT_TRUE(guard.ok());
        **guard += 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto guard = counter.lock();
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ(**guard, 40000);
}

}  // namespace
}  // namespace talvio
