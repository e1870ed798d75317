// Downloads on a real folder: partial file, rename on completion without
// replacing anything, nothing left behind on failure, notices naming the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "downloads/download_folder.h"
#include "downloads/download_service.h"

namespace talvio::downloads {
namespace {

namespace fs = std::filesystem;

class DownloadFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("talvio-dl-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    folder_ = root_ / "Downloads";
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    if (!fs::exists(root_)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      names.push_back(fs::relative(entry.path(), root_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static fs::perms current_umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return fs::perms(mask);
  }

  fs::path root_;
  fs::path folder_;
};

TEST_F(DownloadFolderTest, FolderIsTheUserDirectoryElseDownloadsInHomeNeverHomeItself) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"set", "/h/Dl", "/h", "/h/Dl"},
      {"elsewhere", "/data/in", "/h", "/data/in"},
      {"unset", nullptr, "/h", "/h/Downloads"},
      {"empty", "", "/h", "/h/Downloads"},
      {"the home folder", "/h", "/h", "/h/Downloads"},
      {"the home folder with a slash", "/h/", "/h", "/h/Downloads"},
      {"the home folder, spelt another way", "/h/./x/..", "/h/", "/h/Downloads"},
  };
  for (const auto& c : cases) EXPECT_EQ(downloads_folder(c.xdg, c.home), fs::path(c.folder)) << c.name;
}

TEST_F(DownloadFolderTest, MissingFolderIsMadeWithItsMode) {
  DownloadFolder folder(folder_);
  ASSERT_TRUE(folder.begin("a.txt"));
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms(kFolderMode) & ~current_umask());
}

TEST_F(DownloadFolderTest, QuittingAndAKilledRunLeaveNoPartialFile) {
  const fs::path journal = root_ / "data" / "downloads-running";
  fs::create_directories(folder_);
  write(folder_ / "theirs.part", "another program's partial");
  {
    DownloadFolder folder(folder_, journal);
    auto a = folder.begin("a.txt");
    auto b = folder.begin("b.txt");
    ASSERT_TRUE(a && b);
    write(a->partial, "half");
    write(b->partial.string() + kEngineSuffix, "the engine's half");
    folder.abandon_all();
    EXPECT_EQ(folder.running(), 0u);
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads", "Downloads/theirs.part", "data"}))
      << "nothing of ours is left, the journal neither";
  // A run killed mid-download: its journal names what it left.
  {
    DownloadFolder folder(folder_, journal);
    auto a = folder.begin("c.txt");
    ASSERT_TRUE(a);
    write(a->partial, "half");
    ASSERT_TRUE(fs::exists(journal));
  }
  write(root_ / "data" / "outside.part", "not in the folder");
  std::ofstream(journal, std::ios::app) << (root_ / "data" / "outside.part").string() << "\n"
                                        << (folder_ / "theirs.txt").string() << "\n";
  DownloadFolder next(folder_, journal);
  EXPECT_EQ(next.remove_left_behind(), 1u);
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads", "Downloads/theirs.part", "data", "data/outside.part"}));
}

TEST_F(DownloadFolderTest, PartialFileIsRenamedWhenComplete) {
  DownloadFolder folder(folder_);
  auto reservation = folder.begin("../../report.pdf");
  ASSERT_TRUE(reservation) << reservation.error();
  EXPECT_EQ(reservation->partial, folder_ / "_.._report.pdf.part");
  write(reservation->partial, "bytes");
  auto saved = folder.finish(reservation->id);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, folder_ / "_.._report.pdf");
  EXPECT_EQ(read(*saved), "bytes");
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads", "Downloads/_.._report.pdf"}));
}

TEST_F(DownloadFolderTest, RunningDownloadsAndExistingFilesGetDistinctNames) {
  fs::create_directories(folder_);
  write(folder_ / "a.txt", "old");
  write(folder_ / "a (1).txt.part", "someone else's partial");
  DownloadFolder folder(folder_);
  auto first = folder.begin("a.txt");
  auto second = folder.begin("a.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "a (2).txt");
  EXPECT_EQ(second->name, "a (3).txt");
  EXPECT_EQ(folder.running(), 2u);
}

TEST_F(DownloadFolderTest, NameTakenMeanwhileIsNeverReplaced) {
  DownloadFolder folder(folder_);
  auto reservation = folder.begin("a.txt");
  ASSERT_TRUE(reservation);
  write(reservation->partial, "new");
  write(folder_ / "a.txt", "made by someone else meanwhile");
  auto saved = folder.finish(reservation->id);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->filename(), "a (1).txt");
  EXPECT_EQ(read(folder_ / "a.txt"), "made by someone else meanwhile");
  EXPECT_EQ(read(*saved), "new");
}

TEST_F(DownloadFolderTest, FailedDownloadLeavesNothingAndFreesItsName) {
  DownloadFolder folder(folder_);
  auto reservation = folder.begin("a.txt");
  ASSERT_TRUE(reservation);
  write(reservation->partial, "half");
  folder.abandon(reservation->id);
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads"}));
  EXPECT_EQ(folder.running(), 0u);
  auto again = folder.begin("a.txt");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "a.txt");
  EXPECT_FALSE(folder.finish(reservation->id)) << "an abandoned download cannot finish";
}

TEST_F(DownloadFolderTest, MissingPartialFailsAndLeavesNothing) {
  DownloadFolder folder(folder_);
  auto reservation = folder.begin("a.txt");
  ASSERT_TRUE(reservation);
  auto saved = folder.finish(reservation->id);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("a.txt"), std::string::npos) << saved.error();
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads"}));
}

TEST_F(DownloadFolderTest, FolderThatCannotBeMadeIsAnError) {
  fs::create_directories(root_);
  write(root_ / "file", "not a folder");
  DownloadFolder folder(root_ / "file" / "Downloads");
  auto reservation = folder.begin("a.txt");
  ASSERT_FALSE(reservation);
  EXPECT_NE(reservation.error().find("Downloads folder"), std::string::npos) << reservation.error();
}

// Starts a download the person clicked for; its reservation, at once.
Result<Reservation> clicked(DownloadService& service, const std::string& name) {
  Result<Reservation> out = fail("no answer");
  service.request({name, "https://x.example", "p", "view", "w", "W", true}, [&](Result<Reservation> r) { out = r; });
  return out;
}

TEST_F(DownloadFolderTest, ServiceNoticesNameTheFile) {
  std::vector<Notice> notices;
  DownloadService service({folder_, {}, [&](const Notice& n) { notices.push_back(n); }, nullptr, nullptr});
  auto ok = clicked(service, "a.txt");
  auto bad = clicked(service, "b.bin");
  ASSERT_TRUE(ok && bad);
  write(ok->partial, "x");
  write(bad->partial, "half");
  ASSERT_TRUE(service.finished(ok->id));
  service.failed(bad->id, "connection reset");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].title, "Download complete");
  EXPECT_EQ(notices[0].body, "a.txt");
  EXPECT_EQ(notices[1].title, "Download failed");
  EXPECT_EQ(notices[1].body, "b.bin: connection reset");
  EXPECT_EQ(listing(), (std::vector<std::string>{"Downloads", "Downloads/a.txt"}));
  EXPECT_EQ(service.running(), 0u);
}

}  // namespace
}  // namespace talvio::downloads
