#include "common/serial_queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <vector>

namespace talvio {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueues, TasksOfOneNameRunOneAtATimeInTheOrderQueuedOnOneThread) {
  ThreadTracker threads;
  SerialQueues queues(threads);
  std::mutex mutex;
  std::vector<int> ran;
  std::atomic<int> inside{0}, overlaps{0}, most_threads{0};
  constexpr int kTasks = 200;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(queues.post("browser", [&, i] {
      if (inside.fetch_add(1) != 0) ++overlaps;
      most_threads = std::max(most_threads.load(), threads.running());
      {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(i);
      }
      std::this_thread::yield();
      --inside;
    }));
  }
  threads.wait();
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(most_threads, 1) << "one thread drains the queue, not one per task";
  EXPECT_EQ(queues.waiting("browser"), 0u);
}

TEST(SerialQueues, NamesRunBesideEachOther) {
  ThreadTracker threads;
  SerialQueues queues(threads);
  std::promise<void> other_ran;
  auto seen = other_ran.get_future();
  std::future_status waited = std::future_status::timeout;
  // The first window's task waits for the second's: queued behind it, the
  // second would never run.
  ASSERT_TRUE(queues.post("tool-a", [&] { waited = seen.wait_for(10s); }));
  ASSERT_TRUE(queues.post("tool-b", [&] { other_ran.set_value(); }));
  threads.wait();
  EXPECT_EQ(waited, std::future_status::ready);
}

TEST(SerialQueues, ATaskQueuedWhileTheQueueDrainsRunsAfterTheOthersAndTheThreadEnds) {
  ThreadTracker threads;
  SerialQueues queues(threads);
  std::vector<std::string> ran;
  std::promise<void> second_queued;
  auto queued = second_queued.get_future();
  ASSERT_TRUE(queues.post("browser", [&] {
    ran.push_back("first");
    queued.wait();
    // Queued from inside a task, as a shortcut that leads to another would.
    EXPECT_TRUE(queues.post("browser", [&] { ran.push_back("third"); }));
  }));
  ASSERT_TRUE(queues.post("browser", [&] { ran.push_back("second"); }));
  second_queued.set_value();
  threads.wait();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(threads.running(), 0);
}

TEST(SerialQueues, NothingIsQueuedOnceTheRunEnds) {
  ThreadTracker threads;
  SerialQueues queues(threads);
  threads.close();
  bool ran = false;
  EXPECT_FALSE(queues.post("browser", [&] { ran = true; }));
  threads.wait();
  EXPECT_FALSE(ran);
  // The name is free again: a tracker open later would take it.
  EXPECT_EQ(queues.waiting("browser"), 0u);
}

}  // namespace
}  // namespace talvio
