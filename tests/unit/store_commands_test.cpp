#include "shell/store_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell_store_test_support.h"
#include "store/state_preread.h"
#include "store/state_store.h"

namespace talvio::shell {
namespace {

namespace fs = std::filesystem;
using StoreCommands = testing::StoreCommandsFixture;

std::string file_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void put_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(StoreCommands, ReadAndWriteThroughTheDispatcher) {
  EXPECT_EQ(call("store_read", nullptr).value, "");
  const std::string doc = R"({"favorites":{"row1":[]}})";
  auto written = call("store_write", {{"contents", doc}, {"expected", nullptr}});
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(call("store_read", nlohmann::json::object(), "browser-tab-home-1", "browser").value, doc);

  // A top bar is refused and the file stays as it was.
  auto refused = call("store_write", {{"contents", R"({"favorites":{}})"}}, "browser-bar", "browser");
  EXPECT_EQ(refused.error, "command 'store_write' is not allowed for this page");
  EXPECT_EQ(file_text(state_file()), doc);

  auto missing = call("store_write", nlohmann::json::object(), "panel", "panel");
  EXPECT_EQ(missing.error, "store_write: missing required argument 'contents'");
}

TEST_F(StoreCommands, AKeptAsideFileIsToldToEveryDashboardOnlyOnce) {
  put_file(state_file(), "{\"favorites\":");
  // The panel's write meets the broken file: the dashboards are told, not the panel or the site.
  auto written = call("store_write", {{"contents", R"({"favorites":{}})"}, {"expected", "{\"favorites\":"}}, "panel",
                      "panel");
  ASSERT_TRUE(written.ok) << written.error;
  const auto main_events = events_of("main");
  ASSERT_EQ(main_events.size(), 1u);
  EXPECT_EQ(main_events[0]["event"], "store-notice");
  const std::string kept = main_events[0]["payload"]["brokenKept"];
  EXPECT_EQ(kept.rfind("app_state.broken-", 0), 0u) << kept;
  EXPECT_EQ(file_text(store_dir() / kept), "{\"favorites\":");
  EXPECT_EQ(events_of("browser-tab-home-1"), main_events);
  EXPECT_TRUE(events_of("panel").empty());
  EXPECT_TRUE(events_of("browser-tab-site-2").empty());
  EXPECT_TRUE(events_of("browser-bar").empty());

  ASSERT_TRUE(call("store_write", {{"contents", R"({"favorites":{"a":[]}})"}}).ok);
  EXPECT_EQ(events_of("main").size(), 1u) << "a good file is backed up without a word";
}

TEST_F(StoreCommands, ABackupThatCannotBeKeptIsToldToTheDashboards) {
  put_file(state_file(), R"({"favorites":{}})");
  put_file(store_dir() / "backups", "a file in the folder's place");
  ASSERT_TRUE(call("store_write", {{"contents", R"({"favorites":{"b":[]}})"}}).ok);
  const auto events = events_of("main");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["payload"]["backupProblem"],
            "could not list " + (store_dir() / "backups").string() + ": Not a directory");
  EXPECT_EQ(file_text(state_file()), R"({"favorites":{"b":[]}})");
}

// The program reads the file ahead at start; a save landing before the page's
// first store_read must still be what that store_read answers.
TEST_F(StoreCommands, StoreReadAfterAReadAheadAnswersTheFileAsItIsNow) {
  put_file(state_file(), R"({"favorites":{"old":[]}})");
  ASSERT_TRUE(store::process_state_preread().start(store_dir()));
  const std::string saved = R"({"favorites":{"new":[]}})";
  put_file(store_dir() / "app_state.json.tmp", saved);
  fs::rename(store_dir() / "app_state.json.tmp", state_file());
  EXPECT_EQ(call("store_read", nullptr).value, saved);
  EXPECT_EQ(call("store_read", nullptr).value, saved);
}

// The script's answer for store_read, as the page API would parse it.
nlohmann::json ahead_store_read(const std::string& script) {
  const std::string open = "{ value: ";
  size_t start = script.find(open);
  size_t end = script.rfind(", configurable: true });");
  if (start == std::string::npos || end == std::string::npos) return nullptr;
  auto ahead = nlohmann::json::parse(script.substr(start + open.size(), end - start - open.size()));
  return nlohmann::json::parse(ahead["answers"]["store_read"].get<std::string>());
}

store::StatePreread plain_preread() {
  return store::StatePreread([](const fs::path& dir) { return store::read_state(dir); });
}

TEST_F(StoreCommands, TheFirstPageGetsTheFileReadAheadOnceThenStoreReadReadsTheFile) {
  const std::string doc = R"({"favorites":{"x":[]},"name":"</script>\u2028"})";
  put_file(state_file(), doc);
  auto preread = plain_preread();
  ASSERT_TRUE(preread.start(store_dir()));
  EXPECT_EQ(ahead_store_read(first_store_read_ahead(preread, store_dir())),
            (nlohmann::json{{"ok", true}, {"value", doc}}));
  // Given once: a second page gets nothing ahead and asks.
  EXPECT_EQ(first_store_read_ahead(preread, store_dir()), "");
}

TEST_F(StoreCommands, NothingIsHandedAheadWithoutAReadAheadOrAfterTheFileChanged) {
  auto never_started = plain_preread();
  EXPECT_EQ(first_store_read_ahead(never_started, store_dir()), "");
  put_file(state_file(), R"({"favorites":{"old":[]}})");
  auto preread = plain_preread();
  ASSERT_TRUE(preread.start(store_dir()));
  EXPECT_EQ(preread.take_kept_aside(), "");  // waits until the old file has been read
  put_file(store_dir() / "app_state.json.tmp", R"({"favorites":{"new":[]}})");
  fs::rename(store_dir() / "app_state.json.tmp", state_file());
  EXPECT_EQ(first_store_read_ahead(preread, store_dir()), "");
}

TEST_F(StoreCommands, AnUnreadableFileIsHandedAheadAsTheErrorStoreReadWouldGive) {
  fs::create_directories(state_file());
  auto preread = plain_preread();
  ASSERT_TRUE(preread.start(store_dir()));
  auto reply = ahead_store_read(first_store_read_ahead(preread, store_dir()));
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], store::read_state(store_dir()).error());
}

}  // namespace
}  // namespace talvio::shell
