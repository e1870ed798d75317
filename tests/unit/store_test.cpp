#include "store/state_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "store_test_support.h"

namespace talvio::store {
namespace {

using testing::file_text;
using testing::put_file;
using testing::ScratchDir;
namespace fs = std::filesystem;

const std::string kShapeRefusal =
    "store_write refused: contents do not look like app state (missing/invalid \"favorites\")";
const std::string kNotJsonPrefix = "store_write refused: contents are not valid JSON (";
const std::string kGoodDocument = R"({"favorites":{"AI":[null]},"accent":"green-dark"})";

TEST(StoreRead, FirstRunReadsEmptyTextAndCreatesNothing) {
  ScratchDir dir;
  auto text = StateStore().read(dir.store());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");
  EXPECT_FALSE(fs::exists(dir.root() / "app-data"));
}

TEST(StoreRead, ReturnsTextThatIsNotAppStateUnchanged) {
  ScratchDir dir;
  const std::string by_hand = "[1, 2,\n 3]  not even json {";
  put_file(dir.state_file(), by_hand);
  auto text = StateStore().read(dir.store());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, by_hand);
}

struct RefusedCase {
  const char* name;
  std::string contents;
  bool not_json;  // else: not shaped like app state
};

class StoreWriteRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StoreWriteRefuses, WithoutTouchingTheDisk) {
  const RefusedCase& c = GetParam();
  auto check_message = [&](const auto& status) {
    ASSERT_FALSE(status.ok());
    if (c.not_json) {
      EXPECT_EQ(status.error().rfind(kNotJsonPrefix, 0), 0u) << status.error();
      EXPECT_EQ(status.error().back(), ')');
      EXPECT_GT(status.error().size(), kNotJsonPrefix.size() + 1) << "the reader's description is missing";
    } else {
      EXPECT_EQ(status.error(), kShapeRefusal);
    }
  };

  ScratchDir fresh;  // first run: the refused write must not create the folder
  StateStore store;
  check_message(store.write(fresh.store(), c.contents, std::nullopt));
  EXPECT_FALSE(fs::exists(fresh.root() / "app-data"));

  ScratchDir existing;  // a good file must survive byte for byte
  put_file(existing.state_file(), kGoodDocument);
  check_message(store.write(existing.store(), c.contents, std::nullopt));
  EXPECT_EQ(file_text(existing.state_file()), kGoodDocument);
  EXPECT_FALSE(fs::exists(existing.temp_file()));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, StoreWriteRefuses,
    ::testing::Values(RefusedCase{"EmptyObject", "{}", false}, RefusedCase{"Array", "[]", false},
                      RefusedCase{"FavoritesNull", R"({"favorites":null})", false},
                      RefusedCase{"FavoritesArray", R"({"favorites":[]})", false},
                      RefusedCase{"FavoritesString", R"({"favorites":"{}"})", false},
                      RefusedCase{"FavoritesOnlyNested", R"({"a":{"favorites":{}}})", false},
                      RefusedCase{"LastDuplicateIsArray", R"({"favorites":{},"favorites":[]})", false},
                      RefusedCase{"TopLevelString", R"("{\"favorites\":{}}")", false},
                      RefusedCase{"EmptyString", "", true}, RefusedCase{"NotJson", "favorites", true},
                      RefusedCase{"TrailingGarbage", R"({"favorites":{}} x)", true},
                      RefusedCase{"Truncated", R"({"favorites":{"a":[1,)", true},
                      RefusedCase{"SingleQuotes", "{'favorites':{}}", true},
                      RefusedCase{"DeeplyNested", std::string(200000, '[') + std::string(200000, ']'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreWrite, FirstWriteCreatesTheFolderAndKeepsTheExactBytes) {
  const std::vector<std::string> documents = {
      R"({"favorites":{}})",
      "{ \"z\" : 1,\n\t\"favorites\" :{ \"b\":[1, 2.50], \"a\":null } ,\"a\":\"\u00e9 \u2603 \U0001F600\"  }\n",
      R"({"favorites":[],"favorites":{"kept":"last duplicate wins"}})",
      R"({"favorites":{},"notes":[{"id":"n1","text":"a\u0000b \"q\"","updatedAt":1.5e12}]})",
  };
  for (const auto& document : documents) {
    ScratchDir dir;
    StateStore store;
    auto written = store.write(dir.store(), document, std::nullopt);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(file_text(dir.state_file()), document);
    EXPECT_FALSE(fs::exists(dir.temp_file()));
    auto text = store.read(dir.store());
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, document);
  }
}

// Notes which folders were flushed.
class RecordingOps : public PosixFileOps {
 public:
  std::vector<fs::path> synced_dirs;
  Status sync_directory(const fs::path& dir) override {
    synced_dirs.push_back(dir);
    return PosixFileOps::sync_directory(dir);
  }
};

TEST(StoreWrite, FlushesTheFolderAfterTheRenameAndANewFolderInItsParent) {
  ScratchDir dir;
  RecordingOps ops;
  StateStore store(ops);
  ASSERT_TRUE(store.write(dir.store(), kGoodDocument, std::nullopt).ok());
  EXPECT_EQ(ops.synced_dirs, (std::vector<fs::path>{dir.root() / "app-data", dir.store()}));
  ops.synced_dirs.clear();
  ASSERT_TRUE(store.write(dir.store(), R"({"favorites":{}})", std::nullopt).ok());
  EXPECT_EQ(ops.synced_dirs, std::vector<fs::path>{dir.store()});
}

TEST(StoreWrite, ReplacesTheWholeFileAndTruncatesAnOldTemporaryFile) {
  ScratchDir dir;
  StateStore store;
  const std::string long_doc = R"({"favorites":{},"pad":")" + std::string(5000, 'x') + "\"}";
  ASSERT_TRUE(store.write(dir.store(), long_doc, std::nullopt).ok());
  put_file(dir.temp_file(), std::string(9000, 'j'));  // left by a write that failed earlier
  ASSERT_TRUE(store.write(dir.store(), kGoodDocument, std::nullopt).ok());
  EXPECT_EQ(file_text(dir.state_file()), kGoodDocument);
  EXPECT_FALSE(fs::exists(dir.temp_file()));
}

TEST(StoreWrite, BrokenLockRefusesEveryWriteButReadsGoOn) {
  ScratchDir dir;
  StateStore store;
  ASSERT_TRUE(store.write(dir.store(), kGoodDocument, std::nullopt).ok());
  store.write_lock().mark_broken();
  for (int i = 0; i < 2; ++i) {
    auto status = store.write(dir.store(), R"({"favorites":{"new":[]}})", std::nullopt);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "store write lock poisoned");
  }
  EXPECT_EQ(file_text(dir.state_file()), kGoodDocument);
  auto text = store.read(dir.store());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, kGoodDocument);
}

// A write step that throws leaves the lock broken, as a crashed write task would.
class ThrowingWriteOps : public PosixFileOps {
 public:
  Status write_all(int, std::string_view, const fs::path&) override {
    throw std::runtime_error("writer task crashed");
  }
};

TEST(StoreWrite, AWriteThatThrowsBreaksTheLockForGood) {
  ScratchDir dir;
  put_file(dir.state_file(), kGoodDocument);
  ThrowingWriteOps ops;
  StateStore store(ops);
  auto first = store.write(dir.store(), R"({"favorites":{}})", std::nullopt);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "store_write failed: writer task crashed");
  EXPECT_TRUE(store.write_lock().is_broken());
  auto later = store.write(dir.store(), R"({"favorites":{}})", std::nullopt);
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error(), "store write lock poisoned");
  EXPECT_EQ(file_text(dir.state_file()), kGoodDocument);
}

struct ExpectedCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no state file
  std::optional<std::string> expected;
  bool accepted;
};

class StoreWriteExpected : public ::testing::TestWithParam<ExpectedCase> {};

TEST_P(StoreWriteExpected, ComparesWithTheFileUnderTheLock) {
  const ExpectedCase& c = GetParam();
  ScratchDir dir;
  if (c.file) put_file(dir.state_file(), *c.file);
  const std::string next = R"({"favorites":{"next":[]}})";
  auto status = StateStore().write(dir.store(), next, c.expected);
  if (c.accepted) {
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(file_text(dir.state_file()), next);
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "store_write refused: the state file changed since it was read");
    EXPECT_EQ(file_text(dir.state_file()), c.file);
    EXPECT_FALSE(fs::exists(dir.temp_file()));
  }
}

const std::string kOld = R"({"favorites":{"old":[]}})";

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreWriteExpected,
    ::testing::Values(
        ExpectedCase{"MatchesFile", kOld, kOld, true},
        ExpectedCase{"FileChanged", kOld, R"({"favorites":{}})", false},
        ExpectedCase{"DiffersOnlyInSpacing", kOld, R"({"favorites": {"old":[]}})", false},
        ExpectedCase{"FileGrewAfterTheRead", kOld + " ", kOld, false},
        ExpectedCase{"MissingFileEqualsEmpty", std::nullopt, "", true},
        ExpectedCase{"MissingFileIsNotTheOldText", std::nullopt, kOld, false},
        ExpectedCase{"EmptyExpectedButFileWritten", kOld, "", false},
        ExpectedCase{"AbsentOverwritesAnything", kOld, std::nullopt, true},
        ExpectedCase{"AbsentOnFirstRun", std::nullopt, std::nullopt, true},
        ExpectedCase{"FileHoldsInvalidUtf8", std::string("{\"favorites\":{\"\xff\":1}}"), kOld, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreCommands, ProcessWideFunctionsShareOneStore) {
  ScratchDir dir;
  ASSERT_TRUE(write_state(dir.store(), kGoodDocument, std::nullopt).ok());
  auto text = read_state(dir.store());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, kGoodDocument);
  auto stale = write_state(dir.store(), R"({"favorites":{}})", std::string(""));
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), kChangedRefusal);
  EXPECT_TRUE(write_state(dir.store(), R"({"favorites":{}})", *text).ok());
}

}  // namespace
}  // namespace talvio::store
