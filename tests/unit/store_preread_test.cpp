#include "store/state_preread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>

#include "store/kept_copies.h"
#include "store/state_store.h"
#include "store_test_support.h"

namespace talvio::store {
namespace {

using testing::file_text;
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

// The program's hook: the store keeps the file aside while it is the version read.
StatePreread::SetAside store_set_aside(StateStore& store) {
  return [&store](const fs::path& dir, const std::string& text,
                  const StatePreread::Version& version) -> std::optional<std::string> {
    FileIdentity identity{version.device, version.inode, static_cast<unsigned long long>(version.size),
                          version.modified.tv_sec * 1000000000LL + version.modified.tv_nsec};
    auto kept = store.set_aside_unusable(dir, text, identity);
    return kept ? std::optional<std::string>(kept.value()) : std::nullopt;
  };
}

std::vector<std::string> broken_files(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& copy : list_broken(dir.store())) names.push_back(copy.name);
  return names;
}

TEST(StatePreread, KeepsAFileThatIsNotAppStateAsideAndAnswersThatThereIsNone) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "<b>x</b>" + std::string(100000, 'x')},
      {"a JSON list", "[1,2]"},
      {"favorites that are not an object", R"({"favorites":null})"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases) {
    ScratchDir dir;
    put_file(dir.state_file(), text);
    StateStore store;
    StatePreread preread(store_read(), store_set_aside(store));
    ASSERT_TRUE(preread.start(dir.store()));
    EXPECT_EQ(answer(preread.take(dir.store())), "") << name;
    EXPECT_FALSE(fs::exists(dir.state_file())) << name;
    const auto kept = broken_files(dir);
    ASSERT_EQ(kept.size(), 1u) << name;
    EXPECT_EQ(file_text(dir.store() / kept[0]), text) << name << ": kept byte for byte";
    EXPECT_EQ(fs::status(dir.store() / kept[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
    EXPECT_EQ(preread.take_kept_aside(), kept[0]) << name;
    EXPECT_EQ(preread.take_kept_aside(), "") << name << ": named once";
    // The first write finds no file to keep again.
    auto written = store.write(dir.store(), kDocument, std::string());
    ASSERT_TRUE(written.ok()) << name << ": " << written.error();
    EXPECT_EQ(written.value().broken_kept, "") << name;
    EXPECT_EQ(broken_files(dir).size(), 1u) << name;
  }
}

TEST(StatePreread, LeavesEveryOtherFileWhereItIs) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> make;
  };
  const std::vector<Case> cases = {
      {"missing", [](const ScratchDir&) {}},
      {"app state", [](const ScratchDir& dir) { put_file(dir.state_file(), kDocument); }},
      // store_read fails on it: the page starts from its own copy and the first write keeps it.
      {"not UTF-8", [](const ScratchDir& dir) { put_file(dir.state_file(), std::string("{\"a\":\"\xff\"}")); }},
      {"a folder", [](const ScratchDir& dir) { fs::create_directories(dir.state_file()); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.make(dir);
    const bool existed = fs::exists(dir.state_file());
    StateStore store;
    StatePreread preread(store_read(), store_set_aside(store));
    ASSERT_TRUE(preread.start(dir.store()));
    auto now = StateStore().read(dir.store());
    EXPECT_EQ(answer(preread.take(dir.store())), answer(std::optional<Result<std::string>>(now))) << c.name;
    EXPECT_EQ(fs::exists(dir.state_file()), existed) << c.name;
    EXPECT_TRUE(broken_files(dir).empty()) << c.name;
    EXPECT_EQ(preread.take_kept_aside(), "") << c.name;
  }
}

TEST(StatePreread, AnswersTheTextWhenTheFileCannotBeKeptAside) {
  ScratchDir dir;
  put_file(dir.state_file(), "not json {");
  StatePreread preread(store_read(), [](const fs::path&, const std::string&, const StatePreread::Version&) {
    return std::optional<std::string>();
  });
  ASSERT_TRUE(preread.start(dir.store()));
  EXPECT_EQ(answer(preread.take(dir.store())), "not json {");
  EXPECT_EQ(file_text(dir.state_file()), "not json {");
  EXPECT_EQ(preread.take_kept_aside(), "");
}

TEST(StateStoreSetAside, RefusesAppStateAndAFileChangedSinceItWasRead) {
  ScratchDir dir;
  put_file(dir.state_file(), "not json {");
  struct stat info {};
  ASSERT_EQ(::stat(dir.state_file().c_str(), &info), 0);
  const FileIdentity read{info.st_dev, info.st_ino, static_cast<unsigned long long>(info.st_size),
                          info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  StateStore store;
  EXPECT_FALSE(store.set_aside_unusable(dir.store(), kDocument, read).ok()) << "app state stays";
  FileIdentity other = read;
  other.size += 1;
  EXPECT_FALSE(store.set_aside_unusable(dir.store(), "not json {", other).ok()) << "another version stays";
  EXPECT_EQ(file_text(dir.state_file()), "not json {");
  EXPECT_TRUE(broken_files(dir).empty());
  auto kept = store.set_aside_unusable(dir.store(), "not json {", read);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_FALSE(fs::exists(dir.state_file()));
  EXPECT_EQ(file_text(dir.store() / kept.value()), "not json {");
}

}  // namespace
}  // namespace talvio::store
