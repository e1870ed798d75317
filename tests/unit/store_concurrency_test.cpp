// Many writers and readers at once, and writers killed mid-write: a reader
// always sees nothing or one complete written document.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "store/state_store.h"
#include "store_test_support.h"

namespace talvio::store {
namespace {

using testing::file_text;
using testing::ScratchDir;
namespace fs = std::filesystem;

// Distinct, valid documents of very different sizes, so a mixture of two
// would show as a text that is none of them.
std::string document(int writer, int seq) {
  const auto pad = static_cast<std::size_t>((writer * 7919LL + seq * 104729LL) % 48000);
  return R"({"favorites":{},"writer":)" + std::to_string(writer) + R"(,"seq":)" + std::to_string(seq) +
         R"(,"pad":")" + std::string(pad, static_cast<char>('a' + (seq + writer) % 26)) + "\"}";
}

TEST(StoreConcurrency, ReadersSeeNothingOrOneWholeDocumentWhileWritersRace) {
  constexpr int kWriters = 3, kWritesEach = 40, kReaders = 2;
  ScratchDir dir;
  StateStore store;
  std::unordered_set<std::string> written;
  for (int w = 0; w < kWriters; ++w)
    for (int s = 0; s < kWritesEach; ++s) written.insert(document(w, s));

  std::atomic<int> writers_left{kWriters};
  std::atomic<int> failed_writes{0}, bad_reads{0}, reads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int s = 0; s < kWritesEach; ++s) {
        if (!store.write(dir.store(), document(w, s), std::nullopt).ok()) ++failed_writes;
      }
      --writers_left;
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      while (writers_left > 0) {
        auto text = store.read(dir.store());
        ++reads;
        if (!text.ok() || (!text->empty() && !written.count(*text))) ++bad_reads;
      }
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads";
  const std::string last = file_text(dir.state_file()).value_or("");
  bool is_some_writers_last = false;
  for (int w = 0; w < kWriters; ++w) is_some_writers_last |= last == document(w, kWritesEach - 1);
  EXPECT_TRUE(is_some_writers_last);
}

// Read, change, write with `expected`, again on refusal: the compare-and-replace
// under the lock means no increment is ever lost.
TEST(StoreConcurrency, ExpectedMakesReadModifyWriteLoseNothing) {
  constexpr int kThreads = 4, kIncrementsEach = 25;
  ScratchDir dir;
  StateStore store;
  std::atomic<int> refusals{0}, errors{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrementsEach;) {
        auto text = store.read(dir.store());
        if (!text.ok()) { ++errors; return; }
        int n = text->empty() ? 0 : nlohmann::json::parse(*text)["n"].get<int>();
        auto status = store.write(dir.store(), R"({"favorites":{},"n":)" + std::to_string(n + 1) + "}", *text);
        if (status.ok()) {
          ++i;
        } else if (status.error() == kChangedRefusal) {
          ++refusals;
        } else {
          ++errors;
          return;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(errors, 0);
  auto final_doc = nlohmann::json::parse(file_text(dir.state_file()).value());
  EXPECT_EQ(final_doc["n"], kThreads * kIncrementsEach) << refusals << " stale writes were refused";
}

// A child process writes documents in a loop and is killed at random moments,
// always after its first complete write (which it reports through a pipe), so
// each kill can land mid-write.
TEST(StoreConcurrency, KilledWriterNeverLeavesATornFile) {
  ScratchDir dir;
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> delay_us(0, 15000);
  constexpr int kChildWriter = 9;
  constexpr int kKills = 25;
  int seq_base = 0, kills = 0, temp_left = 0;
  while (kills < kKills) {
    const int first = seq_base;
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(written[0]);
      try {
        StateStore own;
        for (int s = first;; ++s) {
          if (!own.write(dir.store(), document(kChildWriter, s), std::nullopt).ok()) ::_exit(3);
          if (s == first && ::write(written[1], "w", 1) != 1) ::_exit(5);
        }
      } catch (...) {
      }
      ::_exit(4);  // never return into the test framework from the child
    }
    ::close(written[1]);
    char byte = 0;
    ssize_t got = ::read(written[0], &byte, 1);  // ends too if the child dies first
    ::close(written[0]);
    ASSERT_EQ(got, 1) << "the writer never completed its first write";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped on its own";
    ++kills;
    seq_base += 100000;  // each child writes its own range, so every document is told apart
    temp_left += fs::exists(dir.temp_file());

    auto text = StateStore().read(dir.store());
    ASSERT_TRUE(text.ok()) << text.error();
    ASSERT_FALSE(text->empty()) << "a written file disappeared";
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << "torn file after kill " << kills;
    const int seq = parsed["seq"].get<int>();
    ASSERT_EQ(*text, document(kChildWriter, seq));
    ASSERT_GE(seq, first) << "an older document came back";
  }
  std::printf("[ figures  ] %d kills, temporary file left behind after %d of them\n", kills, temp_left);

  const std::string after = R"({"favorites":{"after":"the crashes"}})";
  ASSERT_TRUE(StateStore().write(dir.store(), after, std::nullopt).ok());
  EXPECT_EQ(StateStore().read(dir.store()).value(), after);
  EXPECT_FALSE(fs::exists(dir.temp_file()));
}

}  // namespace
}  // namespace talvio::store
