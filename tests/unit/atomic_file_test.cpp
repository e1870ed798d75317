// The one atomic file writer and the four savers built on it (the state file,
// remembered site permissions, an export, zoom levels): a failure at any step
// leaves the old file whole and no temporary file behind, and says what failed.
#include <errno.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chrome/zoom_levels.h"
#include "common/atomic_file.h"
#include "site_permissions/site_permissions.h"
#include "store/file_ops.h"
#include "store/state_store.h"
#include "store/transfer.h"
#include "store_test_support.h"

namespace talvio {
namespace {

namespace fs = std::filesystem;
using store::testing::file_text;
using store::testing::put_file;
using store::testing::FailingOps;
using store::testing::ScratchDir;
using store::testing::Step;

struct Saver {
  const char* name;
  const char* file;  // in the scratch folder
  const char* temp;
  // Makes the first version with the real disk calls.
  std::function<void(const fs::path& folder)> first;
  // Saves a new version through `steps`.
  std::function<Status(const fs::path& folder, store::FileOps& steps)> save;
};

const std::string kOldState = R"({"favorites":{},"v":1})";

std::vector<Saver> savers() {
  return {
      {"StateFile", "app_state.json", "app_state.json.tmp",
       [](const fs::path& folder) { ASSERT_TRUE(store::StateStore().write(folder, kOldState, std::nullopt).ok()); },
       [](const fs::path& folder, store::FileOps& steps) -> Status {
         auto written = store::StateStore(steps).write(folder, R"({"favorites":{},"v":2})", std::nullopt);
         if (!written) return fail(written.error());
         return {};
       }},
      {"SitePermissions", site_permissions::kRememberedFile, "site-permissions.json.tmp",
       [](const fs::path& folder) {
         site_permissions::RememberedAnswers answers(folder / site_permissions::kRememberedFile);
         ASSERT_TRUE(answers.remember("https://a.example", {site_permissions::Permission::Camera}, true).ok());
       },
       [](const fs::path& folder, store::FileOps& steps) {
         site_permissions::RememberedAnswers answers(folder / site_permissions::kRememberedFile, steps);
         answers.load();
         return answers.remember("https://b.example", {site_permissions::Permission::Microphone}, false);
       }},
      {"Export", "mine.json", "mine.json.talvio-part",
       [](const fs::path& folder) { put_file(folder / "mine.json", kOldState); },
       [](const fs::path& folder, store::FileOps& steps) {
         return store::write_export(folder / "mine.json", R"({"favorites":{},"v":2})", steps);
       }},
      {"ZoomLevels", chrome::kZoomFile, "zoom-levels.json.tmp",
       [](const fs::path& folder) { ASSERT_TRUE(chrome::ZoomLevels().remember(folder, "*", 1.25).ok()); },
       [](const fs::path& folder, store::FileOps& steps) {
         return chrome::ZoomLevels(steps).remember(folder, "*", 2.0);
       }},
  };
}

struct FailingCase {
  const char* name;
  Step step;
  int err;
  const char* what;
};

const FailingCase kFailures[] = {
    {"ReadOnlyFolder", Step::create, EROFS, "could not create"},
    {"DiskFull", Step::write, ENOSPC, "could not write"},
    {"FlushFails", Step::sync, EIO, "could not flush"},
    {"CloseFails", Step::close, EIO, "could not close"},
    {"RenameFails", Step::rename, EXDEV, "could not replace"},
};

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicSavers, AFailingStepLeavesTheOldFileWholeAndNoTemporaryFile) {
  for (const Saver& saver : savers()) {
    for (const FailingCase& c : kFailures) {
      SCOPED_TRACE(std::string(saver.name) + " / " + c.name);
      ScratchDir dir;
      const fs::path folder = dir.root() / "folder";
      fs::create_directories(folder);
      saver.first(folder);
      const auto old_text = file_text(folder / saver.file);
      ASSERT_TRUE(old_text.has_value());

      FailingOps steps(c.step, c.err);
      ::testing::internal::CaptureStderr();
      Status saved = saver.save(folder, steps);
      ::testing::internal::GetCapturedStderr();
      ASSERT_FALSE(saved.ok());
      const fs::path named = c.step == Step::rename ? folder / saver.file : folder / saver.temp;
      EXPECT_NE(saved.error().find(os_error_text(c.what, named, c.err)), std::string::npos) << saved.error();
      EXPECT_EQ(file_text(folder / saver.file), old_text);
      EXPECT_EQ(files_in(folder), std::vector<std::string>{saver.file});

      EXPECT_TRUE(saver.save(folder, store::posix_file_ops()).ok()) << "the next save lands";
      EXPECT_NE(file_text(folder / saver.file), old_text);
      EXPECT_EQ(files_in(folder), std::vector<std::string>{saver.file});
    }
  }
}

// Fills the volume that holds `folder` up to its last byte.
void fill_up(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), block.size())) {
  }
}

// The same on a real, full disk (a private tmpfs), through the savers' own disk calls.
TEST(AtomicSavers, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
  for (const Saver& saver : savers()) {
    SCOPED_TRACE(saver.name);
    ScratchDir dir;
    const fs::path folder = dir.root() / "folder";
    store::testing::PrivateTmpfs volume(folder, "size=256k");
    if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    saver.first(folder);
    const auto old_text = file_text(folder / saver.file);
    fill_up(folder);
    ::testing::internal::CaptureStderr();
    Status saved = saver.save(folder, store::posix_file_ops());
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find(os_error_text("could not write", folder / saver.temp, ENOSPC)), std::string::npos)
        << saved.error();
    EXPECT_EQ(file_text(folder / saver.file), old_text);
    std::vector<std::string> expected{"filler", saver.file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(folder), expected);
    fs::remove(folder / "filler");
    EXPECT_TRUE(saver.save(folder, store::posix_file_ops()).ok()) << "space again, and the save lands";
  }
}

TEST(AtomicFile, WritesOwnerOnlyAndFlushesTheFolderAfterTheRename) {
  struct Recording : FileSteps {
    std::vector<std::string> steps;
    Status rename_replace(const fs::path& from, const fs::path& to) override {
      steps.push_back("rename " + from.filename().string());
      return FileSteps::rename_replace(from, to);
    }
    Status sync_file(int fd, const fs::path& path) override {
      steps.push_back("flush " + path.filename().string());
      return FileSteps::sync_file(fd, path);
    }
    Status sync_directory(const fs::path& dir) override {
      steps.push_back("flush folder " + dir.filename().string());
      return FileSteps::sync_directory(dir);
    }
  } recording;
  ScratchDir dir;
  const fs::path file = dir.root() / "notes.json";
  ASSERT_TRUE(write_file_atomically(file, "text", recording).ok());
  EXPECT_EQ(recording.steps, (std::vector<std::string>{"flush notes.json.tmp", "rename notes.json.tmp",
                                                       "flush folder " + dir.root().filename().string()}));
  EXPECT_EQ(file_text(file), "text");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ZoomLevelsSave, AFolderThatCannotBeMadeIsSaidAndTheLevelStillHoldsForTheRun) {
  ScratchDir dir;
  put_file(dir.root() / "profile", "a file where the folder should be");
  const fs::path folder = dir.root() / "profile" / "tool";
  chrome::ZoomLevels levels;
  Status kept = levels.remember(folder, "*", 1.5);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().rfind("could not create folder " + folder.string() + ": ", 0), 0u) << kept.error();
  EXPECT_DOUBLE_EQ(levels.level(folder, "*"), 1.5);
}

// Holds every file write until told to go on, and says when one is waiting.
class HeldWrites : public FileSteps {
 public:
  Status write_all(int fd, std::string_view data, const fs::path& path) override {
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    return FileSteps::write_all(fd, data, path);
  }
  void wait_for_writes(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool released_ = false;
};

// The main thread reads the levels at every load commit: a write held on the
// disk must not hold it, nor may a slow write put older levels back.
TEST(ZoomLevelsSave, ReadsGoOnWhileAWriteIsHeldAndTheNewestLevelsLand) {
  ScratchDir dir;
  const fs::path folder = dir.root() / "profile";
  HeldWrites held;
  chrome::ZoomLevels levels(held);
  std::thread first([&] { EXPECT_TRUE(levels.remember(folder, "*", 1.25).ok()); });
  held.wait_for_writes(1);
  // A read that waited for the write would wait for ever: a watchdog lets the
  // write go after a generous while, so such a fault fails instead of hanging.
  std::mutex reading;
  std::condition_variable read_done;
  bool reads_answered = false, reads_waited_for_the_write = false;
  std::thread watchdog([&] {
    std::unique_lock lock(reading);
    if (read_done.wait_for(lock, std::chrono::seconds(60), [&] { return reads_answered; })) return;
    reads_waited_for_the_write = true;
    held.release();
  });
  const double while_held = levels.level(folder, "*");
  std::thread second([&] { EXPECT_TRUE(levels.remember(folder, "*", 2.0).ok()); });
  while (levels.level(folder, "*") != 2.0) std::this_thread::yield();  // the second change, before any write lands
  {
    std::lock_guard lock(reading);
    reads_answered = true;
  }
  read_done.notify_all();
  watchdog.join();
  EXPECT_FALSE(reads_waited_for_the_write);
  EXPECT_DOUBLE_EQ(while_held, 1.25);
  held.release();
  first.join();
  second.join();
  EXPECT_DOUBLE_EQ(chrome::ZoomLevels().level(folder, "*"), 2.0) << "the newest levels are on disk";
  EXPECT_EQ(files_in(folder), std::vector<std::string>{chrome::kZoomFile});
}

}  // namespace
}  // namespace talvio
