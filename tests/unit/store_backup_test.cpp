// Backups and kept-aside files on a real disk: every write keeps the version
// it replaces, files the program did not name are left alone, and nothing is
// lost when the backups folder cannot be written or the clock goes back.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "store/kept_copies.h"
#include "store/state_store.h"
#include "store_test_support.h"

namespace talvio::store {
namespace {

using namespace std::chrono_literals;
using testing::file_text;
using testing::put_file;
using testing::ScratchDir;
namespace fs = std::filesystem;

const TimePoint kNoon = TimePoint(std::chrono::milliseconds(1746100800000LL));  // 2025-05-01T12:00:00Z

std::string doc(int n) { return R"({"favorites":{},"n":)" + std::to_string(n) + "}"; }

// A store whose clock the test moves.
struct ClockedStore {
  explicit ClockedStore(FileOps& ops = posix_file_ops()) : store(ops) {
    store.set_clock([this] { return now; });
  }
  TimePoint now = kNoon;
  StateStore store;
};

fs::path backups_of(const ScratchDir& dir) { return dir.store() / kBackupFolderName; }

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(StoreBackups, EveryWriteKeepsTheVersionItReplacesOwnerOnly) {
  ScratchDir dir;
  ClockedStore s;
  ASSERT_TRUE(s.store.write(dir.store(), doc(1), std::nullopt).ok());
  EXPECT_FALSE(fs::exists(backups_of(dir))) << "the first write replaces nothing";
  for (int n = 2; n <= 4; ++n) {
    s.now += 1min;
    auto report = s.store.write(dir.store(), doc(n), doc(n - 1));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->backup_problem, "");
    EXPECT_EQ(report->broken_kept, "");
  }
  auto backups = list_backups(dir.store());
  ASSERT_TRUE(backups.ok());
  ASSERT_EQ(backups->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const KeptCopy& copy = (*backups)[i];
    EXPECT_EQ(copy.time, kNoon + 1min * (3 - i)) << "named by the time of the write that replaced it";
    EXPECT_EQ(file_text(backups_of(dir) / copy.name), doc(3 - i));
    EXPECT_EQ(mode_of(backups_of(dir) / copy.name), 0600u);
  }
  EXPECT_EQ(mode_of(backups_of(dir)), 0700u);
  EXPECT_EQ(file_text(dir.state_file()), doc(4));
}

// Counts the steps that write: a new file, a flush, a rename, a kept copy.
class CountingOps : public PosixFileOps {
 public:
  int writes = 0;
  Result<int> create_truncate(const fs::path& path) override {
    ++writes;
    return PosixFileOps::create_truncate(path);
  }
  Status sync_file(int fd, const fs::path& path) override {
    ++writes;
    return PosixFileOps::sync_file(fd, path);
  }
  Status sync_directory(const fs::path& dir) override {
    ++writes;
    return PosixFileOps::sync_directory(dir);
  }
  Status rename_replace(const fs::path& from, const fs::path& to) override {
    ++writes;
    return PosixFileOps::rename_replace(from, to);
  }
  Status keep_copy(const fs::path& from, const fs::path& to) override {
    ++writes;
    return PosixFileOps::keep_copy(from, to);
  }
};

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

std::vector<std::string> backup_texts(const ScratchDir& dir) {
  std::vector<std::string> texts;
  auto backups = list_backups(dir.store());
  EXPECT_TRUE(backups.ok()) << backups.error();
  if (!backups) return texts;
  for (const KeptCopy& copy : *backups) texts.push_back(*file_text(backups_of(dir) / copy.name));
  return texts;
}

TEST(StoreBackups, SavesOfTheUnchangedDocumentWriteNothingAndKeepNoBackup) {
  ScratchDir dir;
  CountingOps ops;
  ClockedStore s(ops);
  ASSERT_TRUE(s.store.write(dir.store(), doc(1), std::nullopt).ok());
  s.now += 1min;
  ASSERT_TRUE(s.store.write(dir.store(), doc(2), doc(1)).ok());
  const struct stat before = stat_of(dir.state_file());
  ops.writes = 0;
  const std::optional<std::string> expectations[] = {doc(2), std::nullopt, doc(2)};
  for (const auto& expected : expectations) {
    s.now += 1min;
    auto report = s.store.write(dir.store(), doc(2), expected);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->backup_problem, "");
    EXPECT_EQ(report->broken_kept, "");
  }
  EXPECT_EQ(ops.writes, 0) << "no file made, flushed, renamed or kept";
  EXPECT_EQ(backup_texts(dir), std::vector<std::string>{doc(1)});
  const struct stat after = stat_of(dir.state_file());
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, never replaced";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(fs::exists(dir.temp_file()));
  // A page whose read went stale is still told so, though the contents match.
  auto stale = s.store.write(dir.store(), doc(2), doc(1));
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), kChangedRefusal);
}

// The store never interprets the document: other bytes are another version.
TEST(StoreBackups, TheSameDocumentInOtherBytesIsWrittenAsAnyChange) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"key order", R"({"n":2,"favorites":{}})"},
      {"spacing", R"({"favorites": {}, "n": 2})"},
      {"a final newline", doc(2) + "\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    CountingOps ops;
    ClockedStore s(ops);
    ASSERT_TRUE(s.store.write(dir.store(), doc(2), std::nullopt).ok()) << c.name;
    s.now += 1min;
    ops.writes = 0;
    ASSERT_TRUE(s.store.write(dir.store(), c.text, doc(2)).ok()) << c.name;
    EXPECT_EQ(file_text(dir.state_file()), c.text) << c.name;
    EXPECT_EQ(backup_texts(dir), std::vector<std::string>{doc(2)}) << c.name;
    EXPECT_GT(ops.writes, 0) << c.name;
  }
}

TEST(StoreBackups, BackupsNeverHoldTwoIdenticalVersionsInARow) {
  ScratchDir dir;
  ClockedStore good;
  ASSERT_TRUE(good.store.write(dir.store(), doc(1), std::nullopt).ok());
  good.now += 1min;
  ASSERT_TRUE(good.store.write(dir.store(), doc(2), std::nullopt).ok());
  // The backup is kept before the rename, so a failed rename leaves the state
  // file the version the newest backup already holds.
  testing::FailingOps no_rename(testing::Step::rename, EIO);
  ClockedStore failing(no_rename);
  for (int n = 3; n <= 4; ++n) {
    failing.now = good.now += 1min;
    EXPECT_FALSE(failing.store.write(dir.store(), doc(n), std::nullopt).ok());
  }
  good.now += 1min;
  ASSERT_TRUE(good.store.write(dir.store(), doc(5), std::nullopt).ok());
  EXPECT_EQ(file_text(dir.state_file()), doc(5));
  EXPECT_EQ(backup_texts(dir), (std::vector<std::string>{doc(2), doc(1)}));
}

TEST(StoreBackups, AHandMadeFileReadableByOthersBecomesOwnerOnlyInItsBackup) {
  ScratchDir dir;
  put_file(dir.state_file(), doc(1));
  ::chmod(dir.state_file().c_str(), 0644);
  ClockedStore s;
  ASSERT_TRUE(s.store.write(dir.store(), doc(2), std::nullopt).ok());
  auto backups = list_backups(dir.store());
  ASSERT_EQ(backups->size(), 1u);
  EXPECT_EQ(mode_of(backups_of(dir) / backups->front().name), 0600u);
  EXPECT_EQ(file_text(backups_of(dir) / backups->front().name), doc(1));
}

TEST(StoreBackups, SavesEveryMinuteForThreeHoursThinOutByTheRule) {
  ScratchDir dir;
  ClockedStore s;
  for (int n = 0; n <= 180; ++n, s.now += 1min) ASSERT_TRUE(s.store.write(dir.store(), doc(n), std::nullopt).ok());
  auto backups = list_backups(dir.store());
  ASSERT_TRUE(backups.ok());
  ASSERT_EQ(backups->size(), 20u);
  // A backup is named by the write that replaced it and holds the version
  // before: the newest five are 14:56-15:00, then one per ten-minute slot.
  EXPECT_EQ(utc_stamp(backups->at(0).time), "20250501T150000.000Z");
  EXPECT_EQ(utc_stamp(backups->at(4).time), "20250501T145600.000Z");
  EXPECT_EQ(utc_stamp(backups->at(5).time), "20250501T144900.000Z");
  EXPECT_EQ(utc_stamp(backups->at(6).time), "20250501T143900.000Z");
  EXPECT_EQ(utc_stamp(backups->at(19).time), "20250501T122900.000Z");
  for (const auto& copy : *backups) {
    const int minutes = static_cast<int>((copy.time - kNoon) / 1min);
    EXPECT_EQ(file_text(backups_of(dir) / copy.name), doc(minutes - 1)) << copy.name;
  }
}

TEST(StoreBackups, OtherFilesInTheFolderAreNeverTouched) {
  ScratchDir dir;
  put_file(dir.state_file(), doc(0));
  const fs::path folder = backups_of(dir);
  put_file(folder / "notes.txt", "mine");
  put_file(folder / "app_state.json", "not a backup's name");
  put_file(folder / "app_state.19990101T000000.000Z.json.orig", "x");
  fs::create_directories(folder / "app_state.19990101T000000.000Z.json");  // a folder with a backup's name
  for (int i = 0; i < 300; ++i) put_file(folder / ("junk-" + std::to_string(i)), std::string(10, 'j'));
  ClockedStore s;
  for (int n = 1; n <= 40; ++n, s.now += 30s) ASSERT_TRUE(s.store.write(dir.store(), doc(n), std::nullopt).ok());
  EXPECT_EQ(file_text(folder / "notes.txt"), "mine");
  EXPECT_EQ(file_text(folder / "app_state.json"), "not a backup's name");
  EXPECT_TRUE(fs::exists(folder / "app_state.19990101T000000.000Z.json.orig"));
  EXPECT_TRUE(fs::is_directory(folder / "app_state.19990101T000000.000Z.json"));
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(fs::exists(folder / ("junk-" + std::to_string(i))));
  auto backups = list_backups(dir.store());
  ASSERT_TRUE(backups.ok());
  EXPECT_LE(backups->size(), 20u);
  EXPECT_GE(backups->size(), 5u);
}

TEST(StoreBackups, ABackupsFolderThatCannotBeWrittenIsReportedAndTheWriteGoesOn) {
  ScratchDir dir;
  put_file(dir.state_file(), doc(1));
  put_file(backups_of(dir), "a file where the folder should be");
  ClockedStore s;
  ::testing::internal::CaptureStderr();
  auto report = s.store.write(dir.store(), doc(2), std::nullopt);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->backup_problem, "could not list " + backups_of(dir).string() + ": Not a directory");
  EXPECT_NE(logged.find("talvio: no backup of the state file: " + report->backup_problem), std::string::npos);
  EXPECT_EQ(file_text(dir.state_file()), doc(2));
  EXPECT_EQ(file_text(backups_of(dir)), "a file where the folder should be");
}

// Fails keeping a copy, as a full or read-only backups volume would.
class NoCopiesOps : public PosixFileOps {
 public:
  Status keep_copy(const fs::path&, const fs::path& to) override {
    return fail(os_error_text("could not create", to, ENOSPC));
  }
};

TEST(StoreBackups, NoSpaceForABackupStillSavesAndKeepsOlderBackups) {
  ScratchDir dir;
  ClockedStore good;
  for (int n = 0; n < 3; ++n, good.now += 1min) ASSERT_TRUE(good.store.write(dir.store(), doc(n), std::nullopt).ok());
  NoCopiesOps ops;
  ClockedStore s(ops);
  s.now = good.now;
  ::testing::internal::CaptureStderr();
  auto report = s.store.write(dir.store(), doc(9), std::nullopt);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok());
  EXPECT_NE(report->backup_problem.find("No space left on device"), std::string::npos) << report->backup_problem;
  EXPECT_EQ(file_text(dir.state_file()), doc(9));
  EXPECT_EQ(list_backups(dir.store())->size(), 2u);
}

TEST(StoreBackups, AClockSetBackNamesNewBackupsAfterTheNewestAndKeepsThem) {
  ScratchDir dir;
  ClockedStore s;
  for (int n = 0; n < 8; ++n, s.now += 1min) ASSERT_TRUE(s.store.write(dir.store(), doc(n), std::nullopt).ok());
  s.now = kNoon - 24h * 365;  // a year back
  ::testing::internal::CaptureStderr();
  for (int n = 8; n < 12; ++n) ASSERT_TRUE(s.store.write(dir.store(), doc(n), std::nullopt).ok());
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("before the newest copy"), std::string::npos) << logged;
  auto backups = list_backups(dir.store());
  ASSERT_TRUE(backups.ok());
  ASSERT_GE(backups->size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(file_text(backups_of(dir) / (*backups)[i].name), doc(10 - i)) << "the newest backups are the latest versions";
  }
  EXPECT_GT((*backups)[3].time, kNoon + 6min);
}

TEST(StoreBrokenFile, KeptAsideByteForByteBeforeTheWriteReplacesIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"NotJson", "{\"favorites\":{},\"layout\":{\"v\":2,"},
      {"NotAppState", "[1,2,3]"},
      {"FavoritesNull", R"({"favorites":null,"notes":[{"id":"n1","text":"keep me"}]})"},
      {"InvalidUtf8", std::string("{\"favorites\":{},\"notes\":\"caf\xe9\"}")},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    put_file(dir.state_file(), c.text);
    ClockedStore s;
    ::testing::internal::CaptureStderr();
    auto report = s.store.write(dir.store(), doc(1), std::string(c.text));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(report.ok()) << c.name << ": " << report.error();
    EXPECT_EQ(report->broken_kept, "app_state.broken-20250501T120000.000Z.json") << c.name;
    EXPECT_EQ(file_text(dir.store() / report->broken_kept), c.text) << c.name;
    EXPECT_EQ(mode_of(dir.store() / report->broken_kept), 0600u) << c.name;
    EXPECT_NE(logged.find("kept it as " + report->broken_kept), std::string::npos) << c.name;
    EXPECT_EQ(file_text(dir.state_file()), doc(1)) << c.name;
    EXPECT_FALSE(fs::exists(backups_of(dir))) << c.name << ": a broken file is not a backup";
  }
}

TEST(StoreBrokenFile, OnlyTheNewestFiveStayAndOtherFilesAreLeftAlone) {
  ScratchDir dir;
  put_file(dir.store() / "app_state.broken-old.json", "not named by the program");
  ClockedStore s;
  ::testing::internal::CaptureStderr();
  for (int n = 0; n < 7; ++n, s.now += 1s) {
    put_file(dir.state_file(), "broken " + std::to_string(n));
    auto report = s.store.write(dir.store(), doc(n), std::nullopt);
    ASSERT_TRUE(report.ok());
  }
  ::testing::internal::GetCapturedStderr();
  const std::vector<KeptCopy> broken = list_broken(dir.store());
  ASSERT_EQ(broken.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(file_text(dir.store() / broken[i].name), "broken " + std::to_string(6 - i));
  EXPECT_EQ(file_text(dir.store() / "app_state.broken-old.json"), "not named by the program");
}

TEST(StoreBrokenFile, AFileThatCannotBeKeptAsideIsNotReplaced) {
  ScratchDir dir;
  put_file(dir.state_file(), "{oops");
  NoCopiesOps ops;
  ClockedStore s(ops);
  auto report = s.store.write(dir.store(), doc(1), std::nullopt);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().rfind("store_write refused: the state file is not app state and could not be kept aside (", 0),
            0u) << report.error();
  EXPECT_EQ(file_text(dir.state_file()), "{oops");
}

TEST(StoreBrokenFile, AFileSpoiledByHandAfterAWriteIsStillNoticed) {
  ScratchDir dir;
  ClockedStore s;
  ASSERT_TRUE(s.store.write(dir.store(), doc(1), std::nullopt).ok());
  s.now += 1min;
  ASSERT_TRUE(s.store.write(dir.store(), doc(2), std::nullopt).ok());
  {
    // Edited in place, as some editors save: same file, other bytes.
    std::ofstream out(dir.state_file(), std::ios::binary | std::ios::trunc);
    out << "{\"favorites\":";
  }
  s.now += 1min;
  ::testing::internal::CaptureStderr();
  auto report = s.store.write(dir.store(), doc(3), std::nullopt);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(file_text(dir.store() / report->broken_kept), "{\"favorites\":");
  EXPECT_EQ(list_backups(dir.store())->size(), 1u) << "only the good version became a backup";
}

}  // namespace
}  // namespace talvio::store
