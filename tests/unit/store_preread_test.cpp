#include "store/state_preread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>

#include "store/state_store.h"
#include "store_test_support.h"

namespace talvio::store {
namespace {

using testing::put_file;
using testing::ScratchDir;
namespace fs = std::filesystem;

const std::string kDocument = R"({"favorites":{},"accent":"green-dark"})";

StatePreread::Reader store_read() {
  return [](const fs::path& dir) { return StateStore().read(dir); };
}

// The text of an answer ahead, "" for none, "error: …" for a read that failed.
std::string answer(const std::optional<Result<std::string>>& ahead) {
  if (!ahead) return "(none)";
  return ahead->ok() ? ahead->value() : "error: " + ahead->error();
}

TEST(StatePreread, AnswersTheFileOnceFromMemory) {
  ScratchDir dir;
  put_file(dir.state_file(), kDocument);
  std::atomic<int> reads = 0;
  StatePreread preread([&](const fs::path& store) {
    ++reads;
    return StateStore().read(store);
  });
  ASSERT_TRUE(preread.start(dir.store()));
  EXPECT_EQ(answer(preread.take(dir.store())), kDocument);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(answer(preread.take(dir.store())), "(none)") << "given once only";
  EXPECT_FALSE(preread.start(dir.store())) << "one read ahead per run";
}

// What happens to the file between the read ahead and the first store_read.
struct ChangeCase {
  const char* name;
  bool file_before;
  std::function<void(const ScratchDir&)> change;
};

class StatePrereadAfterAChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(StatePrereadAfterAChange, GivesNothingSoTheFileIsReadAgain) {
  const ChangeCase& c = GetParam();
  ScratchDir dir;
  if (c.file_before) put_file(dir.state_file(), kDocument);
  StatePreread preread(store_read());
  ASSERT_TRUE(preread.start(dir.store()));
  // The read has finished before the change: a take for another folder waits for it.
  EXPECT_EQ(answer(preread.take(dir.root() / "elsewhere")), "(none)");
  c.change(dir);
  EXPECT_EQ(answer(preread.take(dir.store())), "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatePrereadAfterAChange,
    ::testing::Values(
        ChangeCase{"ReplacedByRename", true,
                   [](const ScratchDir& dir) {
                     // The same size and text: only the file itself differs, as after a save.
                     put_file(dir.temp_file(), kDocument);
                     fs::rename(dir.temp_file(), dir.state_file());
                   }},
        ChangeCase{"EditedInPlace", true,
                   [](const ScratchDir& dir) { std::ofstream(dir.state_file(), std::ios::app) << " "; }},
        ChangeCase{"Removed", true, [](const ScratchDir& dir) { fs::remove(dir.state_file()); }},
        ChangeCase{"CreatedAfterItWasMissing", false,
                   [](const ScratchDir& dir) { put_file(dir.state_file(), kDocument); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(StatePreread, AnswersWhatStoreReadWouldForEveryKindOfFile) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> make;
  };
  const std::vector<Case> cases = {
      {"missing", [](const ScratchDir&) {}},
      {"empty folder", [](const ScratchDir& dir) { fs::create_directories(dir.store()); }},
      {"app state", [](const ScratchDir& dir) { put_file(dir.state_file(), kDocument); }},
      {"not JSON", [](const ScratchDir& dir) { put_file(dir.state_file(), "not json {"); }},
      {"not UTF-8", [](const ScratchDir& dir) { put_file(dir.state_file(), std::string("{\"a\":\"\xff\"}")); }},
      {"a folder", [](const ScratchDir& dir) { fs::create_directories(dir.state_file()); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.make(dir);
    StatePreread preread(store_read());
    ASSERT_TRUE(preread.start(dir.store()));
    auto ahead = preread.take(dir.store());
    ASSERT_TRUE(ahead.has_value()) << c.name;
    auto now = StateStore().read(dir.store());
    EXPECT_EQ(answer(ahead), answer(std::optional<Result<std::string>>(now))) << c.name;
  }
}

TEST(StatePreread, ReadsOnItsOwnThreadAndTakeWaitsForIt) {
  ScratchDir dir;
  put_file(dir.state_file(), kDocument);
  std::promise<void> release;
  auto released = release.get_future().share();
  StatePreread preread([&](const fs::path& store) {
    released.wait();
    return StateStore().read(store);
  });
  ASSERT_TRUE(preread.start(dir.store()));  // returns while the read waits
  auto taken = std::async(std::launch::async, [&] { return answer(preread.take(dir.store())); });
  release.set_value();
  // Had take not waited, it would have found no text yet.
  EXPECT_EQ(taken.get(), kDocument);
}

TEST(StatePreread, NeverStartedGivesNothing) {
  ScratchDir dir;
  put_file(dir.state_file(), kDocument);
  StatePreread preread(store_read());
  EXPECT_EQ(answer(preread.take(dir.store())), "(none)");
}

}  // namespace
}  // namespace talvio::store
