// Bad input and failing file systems: each failure gives its text and the last
// good state file survives.
#include <errno.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

#include "store/file_ops.h"
#include "store/state_store.h"
#include "store/utf8.h"
#include "store_test_support.h"

namespace talvio::store {
namespace {

using testing::FailingOps;
using testing::file_text;
using testing::PrivateTmpfs;
using testing::put_file;
using testing::ScratchDir;
using testing::Step;
namespace fs = std::filesystem;

const std::string kGood = R"({"favorites":{"AI":[]},"accent":"blue"})";
const std::string kNext = R"({"favorites":{},"accent":"red"})";

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::optional<std::size_t> invalid_at;
};

TEST(StoreUtf8, AcceptsExactlyWellFormedText) {
  const Utf8Case cases[] = {
      {"Ascii", "{\"a\":1}", std::nullopt},
      {"TwoThreeFourBytes", "\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80", std::nullopt},
      {"HighestCodePoint", "\xf4\x8f\xbf\xbf", std::nullopt},
      {"ByteFF", "ab\xff", 2},
      {"LoneContinuation", "a\x80", 1},
      {"OverlongSlash", "\xc0\xaf", 0},
      {"OverlongThreeBytes", "x\xe0\x80\xaf", 1},
      {"Surrogate", "\xed\xa0\x80", 0},
      {"AboveMaximum", "\xf4\x90\x80\x80", 0},
      {"TruncatedAtEnd", "ok\xe2\x82", 2},
      {"BrokenInside", "\xe2\x28\xa1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.bytes), c.invalid_at) << c.name;
  }
}

TEST(StoreFailures, InvalidUtf8FileFailsTheReadAndIsLeftAlone) {
  ScratchDir dir;
  const std::string damaged = "{\"favorites\":{},\"notes\":\"caf\xe9\"}";  // Latin-1 é
  put_file(dir.state_file(), damaged);
  auto text = StateStore().read(dir.store());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), dir.state_file().string() + " is not valid UTF-8 text (invalid byte at offset 28)");
  EXPECT_EQ(file_text(dir.state_file()), damaged);
}

TEST(StoreFailures, StateFileReplacedByAFolder) {
  ScratchDir dir;
  fs::create_directories(dir.state_file());
  StateStore store;
  auto text = store.read(dir.store());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "could not read " + dir.state_file().string() + ": Is a directory");

  // What is there is looked at (to keep it) before anything replaces it.
  auto status = store.write(dir.store(), kNext, std::nullopt);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "could not read " + dir.state_file().string() + ": Is a directory");
  EXPECT_FALSE(fs::exists(dir.temp_file()));
  EXPECT_TRUE(fs::is_directory(dir.state_file()));

  auto compared = store.write(dir.store(), kNext, std::string(""));
  ASSERT_FALSE(compared.ok());
  EXPECT_EQ(compared.error(), "could not read " + dir.state_file().string() + ": Is a directory");
}

struct FailingCase {
  const char* name;
  Step step;
  int err;
  const char* what;  // first words of the message
};

class StoreWriteFailingStep : public ::testing::TestWithParam<FailingCase> {};

TEST_P(StoreWriteFailingStep, ReportsTheSystemTextAndKeepsTheLastGoodFile) {
  const FailingCase& c = GetParam();
  ScratchDir dir;
  put_file(dir.state_file(), kGood);
  FailingOps ops(c.step, c.err);
  StateStore store(ops);

  auto status = store.write(dir.store(), kNext, std::nullopt);
  ASSERT_FALSE(status.ok());
  const fs::path named = c.step == Step::rename ? dir.state_file() : dir.temp_file();
  EXPECT_EQ(status.error(), os_error_text(c.what, named, c.err));
  EXPECT_EQ(file_text(dir.state_file()), kGood);
  EXPECT_FALSE(fs::exists(dir.temp_file())) << "removed on every failure";
  EXPECT_FALSE(store.write_lock().is_broken());
  EXPECT_TRUE(StateStore().write(dir.store(), kNext, std::nullopt).ok()) << "the next write recovers";
  EXPECT_EQ(file_text(dir.state_file()), kNext);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoreWriteFailingStep,
    ::testing::Values(FailingCase{"ReadOnlyFolder", Step::create, EACCES, "could not create"},
                      FailingCase{"DiskFull", Step::write, ENOSPC, "could not write"},
                      FailingCase{"FlushFails", Step::sync, EIO, "could not flush"},
                      FailingCase{"CloseFails", Step::close, EIO, "could not close"},
                      FailingCase{"RenameFails", Step::rename, EXDEV, "could not replace"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder flush comes after the rename: the new file is already what every
// reader sees, so the save landed and is answered as such (the failure is
// logged); only its survival of a power cut is unknown.
TEST(StoreFailures, FolderFlushFailingAfterTheRenameIsASuccess) {
  ScratchDir dir;
  put_file(dir.state_file(), kGood);
  FailingOps ops(Step::sync_dir, EIO);
  StateStore store(ops);
  ::testing::internal::CaptureStderr();
  auto status = store.write(dir.store(), kNext, std::string(kGood));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(file_text(dir.state_file()), kNext);
  EXPECT_FALSE(fs::exists(dir.temp_file()));
  EXPECT_NE(logged.find("the state file was saved, but " + os_error_text("could not flush folder", dir.store(), EIO)),
            std::string::npos) << logged;
  EXPECT_TRUE(store.write(dir.store(), kGood, std::string(kNext)).ok()) << "the next write sees the landed one";
}

TEST(StoreFailures, RealDiskFullKeepsTheLastGoodFile) {
  ScratchDir dir;
  PrivateTmpfs small(dir.root() / "app-data", "size=64k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  StateStore store;
  ASSERT_TRUE(store.write(dir.store(), kGood, std::nullopt).ok());

  const std::string too_big = R"({"favorites":{},"pad":")" + std::string(200 * 1024, 'x') + "\"}";
  auto status = store.write(dir.store(), too_big, std::nullopt);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), os_error_text("could not write", dir.temp_file(), ENOSPC));
  EXPECT_EQ(file_text(dir.state_file()), kGood);
  EXPECT_EQ(store.read(dir.store()).value(), kGood);
  EXPECT_FALSE(fs::exists(dir.temp_file())) << "the part written is given back";
  EXPECT_TRUE(store.write(dir.store(), kNext, std::nullopt).ok());
}

TEST(StoreFailures, ReadOnlyFolderRefusesTheWriteAndKeepsTheFile) {
  ScratchDir dir;
  const bool privileged = ::geteuid() == 0;  // root ignores folder permissions
  std::optional<PrivateTmpfs> volume;
  if (privileged) {
    volume.emplace(dir.root() / "app-data", "size=1m");
    if (!volume->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  StateStore store;
  ASSERT_TRUE(store.write(dir.store(), kGood, std::nullopt).ok());
  if (privileged) {
    ASSERT_TRUE(volume->make_read_only());
  } else {
    fs::permissions(dir.store(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  auto status = store.write(dir.store(), kNext, std::nullopt);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), os_error_text("could not create", dir.temp_file(), privileged ? EROFS : EACCES));
  EXPECT_EQ(file_text(dir.state_file()), kGood);
  EXPECT_EQ(store.read(dir.store()).value(), kGood);
}

TEST(StoreFailures, ReadOnlyBackupsFolderStillSavesAndLosesNoBackup) {
  ScratchDir dir;
  StateStore store;
  ASSERT_TRUE(store.write(dir.store(), kGood, std::nullopt).ok());
  PrivateTmpfs backups(dir.store() / "backups", "size=1m");
  if (!backups.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string older = R"({"favorites":{"older":[]}})";
  put_file(dir.store() / "backups" / "app_state.20200101T000000.000Z.json", older);
  ASSERT_TRUE(backups.make_read_only());
  ::testing::internal::CaptureStderr();
  auto report = store.write(dir.store(), kNext, std::nullopt);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_NE(report->backup_problem.find("Read-only file system"), std::string::npos) << report->backup_problem;
  EXPECT_EQ(file_text(dir.state_file()), kNext);
  EXPECT_EQ(file_text(dir.store() / "backups" / "app_state.20200101T000000.000Z.json"), older);
}

// The backups on a volume of their own, full: the copy cannot be a second
// name there, and its bytes do not fit.
TEST(StoreFailures, FullBackupsVolumeStillSavesSaysWhyAndLosesNothing) {
  ScratchDir dir;
  StateStore store;
  const std::string big = R"({"favorites":{},"pad":")" + std::string(40 * 1024, 'x') + "\"}";
  ASSERT_TRUE(store.write(dir.store(), big, std::nullopt).ok());
  const fs::path backups = dir.store() / "backups";
  PrivateTmpfs volume(backups, "size=64k");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string older = R"({"favorites":{"older":[]}})";
  put_file(backups / "app_state.20200101T000000.000Z.json", older);
  put_file(backups / "filler", std::string(40 * 1024, 'f'));
  ::testing::internal::CaptureStderr();
  auto report = store.write(dir.store(), kNext, std::nullopt);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_NE(report->backup_problem.find("could not write " + backups.string() + "/app_state."), std::string::npos)
      << report->backup_problem;
  EXPECT_NE(report->backup_problem.find(": No space left on device"), std::string::npos) << report->backup_problem;
  EXPECT_NE(logged.find("no backup of the state file: " + report->backup_problem), std::string::npos) << logged;
  EXPECT_EQ(file_text(dir.state_file()), kNext);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(backups)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"app_state.20200101T000000.000Z.json", "filler"})) << "no part of a copy";
  EXPECT_EQ(file_text(backups / "app_state.20200101T000000.000Z.json"), older);
}

}  // namespace
}  // namespace talvio::store
