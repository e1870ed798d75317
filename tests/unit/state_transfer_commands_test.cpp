// Backups, restore, export and import through the whole dispatch path on a
// real folder, with the file dialog answered as the person would.
#include "shell/state_transfer_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell_store_test_support.h"

namespace talvio::shell {
namespace {

namespace fs = std::filesystem;
using StateTransfer = testing::StoreCommandsFixture;
using nlohmann::json;

std::string file_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void put_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string version(int n) { return R"({"favorites":{},"v":)" + std::to_string(n) + "}"; }

std::vector<std::string> events_named(const std::vector<json>& events, const std::string& name) {
  std::vector<std::string> reasons;
  for (const auto& e : events) {
    if (e["event"] == name) reasons.push_back(e["payload"].value("reason", e["payload"].dump()));
  }
  return reasons;
}

TEST_F(StateTransfer, RestoreABackupAsANormalSaveAndEveryStatePageReloads) {
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(call("store_write", {{"contents", version(n)}}).ok);
  auto listed = call("store_backup_list", nullptr, "browser-tab-home-1", "browser");
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.size(), 2u);
  EXPECT_GT(listed.value[0]["time"].get<long long>(), listed.value[1]["time"].get<long long>()) << "newest first";
  const std::string oldest = listed.value[1]["name"];
  EXPECT_EQ(listed.value[1]["size"], version(1).size());
  EXPECT_EQ(call("store_backup_read", {{"name", oldest}}).value, version(1));

  auto restored = call("store_backup_restore", {{"name", oldest}}, "browser-tab-home-1", "browser");
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_EQ(file_text(state_file()), version(1));
  auto after = call("store_backup_list", nullptr);
  ASSERT_EQ(after.value.size(), 3u);
  EXPECT_EQ(call("store_backup_read", {{"name", after.value[0]["name"]}}).value, version(3))
      << "what was there became a backup first";
  for (const char* page : {"main", "browser-tab-home-1", "panel"}) {
    EXPECT_EQ(events_named(events_of(page), "store-replaced"), std::vector<std::string>{"restore"}) << page;
  }
  for (const char* other : {"browser-tab-site-2", "browser-bar"}) EXPECT_TRUE(events_of(other).empty()) << other;
}

TEST_F(StateTransfer, OnlyBackupNamesAreRead) {
  ASSERT_TRUE(call("store_write", {{"contents", version(1)}}).ok);
  put_file(store_dir() / "backups" / "notes.txt", "private");
  for (const char* name : {"../app_state.json", "app_state.json", "/etc/passwd", "notes.txt",
                           "app_state.broken-20250501T120000.000Z.json", "../backups/app_state.20250501T120000.000Z.json",
                           ""}) {
    for (const char* command : {"store_backup_read", "store_backup_restore"}) {
      auto refused = call(command, {{"name", name}});
      EXPECT_FALSE(refused.ok) << command << " " << name;
      EXPECT_EQ(refused.error, "\"" + std::string(name) + "\" is not the name of a backup") << command;
    }
  }
  auto gone = call("store_backup_restore", {{"name", "app_state.20250501T120000.000Z.json"}});
  EXPECT_EQ(gone.error, "The backup \"app_state.20250501T120000.000Z.json\" is no longer there.");
  put_file(store_dir() / "backups" / "app_state.20250501T120000.000Z.json", "[]");
  auto junk = call("store_backup_restore", {{"name", "app_state.20250501T120000.000Z.json"}});
  EXPECT_EQ(junk.error,
            "The backup \"app_state.20250501T120000.000Z.json\" is not Talvio saved state: it has no \"favorites\" object.");
  EXPECT_EQ(file_text(state_file()), version(1));
  EXPECT_TRUE(events_named(events_of("main"), "store-replaced").empty());
}

TEST_F(StateTransfer, OnlyTheDashboardsMayUseThem) {
  ASSERT_TRUE(call("store_write", {{"contents", version(1)}}).ok);
  for (const char* command : {"store_backup_list", "store_backup_read", "store_backup_restore", "store_export",
                              "store_import_read", "store_import"}) {
    for (auto [view, window] : {std::pair{"panel", "panel"}, {"browser-bar", "browser"}}) {
      auto refused = call(command, {{"name", "x"}, {"contents", version(2)}}, view, window);
      EXPECT_EQ(refused.error, "command '" + std::string(command) + "' is not allowed for this page") << view;
    }
  }
  EXPECT_TRUE(windows_.file_dialogs().empty());
  EXPECT_EQ(file_text(state_file()), version(1));
}

TEST_F(StateTransfer, ExportWritesTheStateWhereThePersonChose) {
  ASSERT_TRUE(call("store_write", {{"contents", version(7)}}).ok);
  const fs::path target = data_ / "exports" / "mine.json";
  fs::create_directories(target.parent_path());

  auto exported = start_call("store_export", nullptr, "browser-tab-home-1", "browser");
  platform::FileDialog asked = answer_dialog(target.string());
  EXPECT_EQ(asked.purpose, platform::FileDialog::Purpose::Save);
  EXPECT_EQ(asked.window_label, "browser");
  EXPECT_EQ(asked.suggested_name.rfind("talvio-state-", 0), 0u) << asked.suggested_name;
  EXPECT_EQ(asked.patterns, std::vector<std::string>{"*.json"});
  auto outcome = exported.get();
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json(outcome.value), json({{"file", target.string()}}));
  EXPECT_EQ(file_text(target), version(7));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(target.string() + ".talvio-part"));

  auto cancelled = start_call("store_export", nullptr);
  answer_dialog(std::nullopt);
  EXPECT_EQ(cancelled.get().value, nullptr);

  auto nowhere = start_call("store_export", nullptr);
  answer_dialog((data_ / "no-such-folder" / "x.json").string());
  auto failed = nowhere.get();
  const fs::path part = data_ / "no-such-folder" / "x.json.talvio-part";
  EXPECT_EQ(failed.error, "Talvio could not save \"x.json\": could not create " + part.string() +
                              ": No such file or directory.");
}

TEST_F(StateTransfer, NothingToExportIsSaidBeforeAnyDialog) {
  auto outcome = call("store_export", nullptr);
  EXPECT_EQ(outcome.error, "There is no saved state to export yet.");
  EXPECT_TRUE(windows_.file_dialogs().empty());
}

TEST_F(StateTransfer, ImportReadsOnlyAppStateFilesOfASensibleSize) {
  const fs::path dir = data_ / "picked";
  put_file(dir / "good.json", version(5));
  put_file(dir / "latin1.json", std::string("{\"favorites\":{},\"n\":\"caf\xe9\"}"));
  put_file(dir / "list.json", "[1,2,3]");
  put_file(dir / "half.json", "{\"favorites\":{");
  put_file(dir / "empty.json", "");
  fs::create_directories(dir / "folder.json");
  {
    // 100 MB, without writing them: the size alone must refuse it.
    std::ofstream(dir / "huge.json") << "";
    ASSERT_EQ(::truncate((dir / "huge.json").c_str(), 100LL * 1024 * 1024), 0);
  }
  struct Case {
    const char* file;
    std::string error;  // "" for a file that is read
  };
  const Case cases[] = {
      {"good.json", ""},
      {"latin1.json", "\"latin1.json\" is not Talvio saved state: it is not UTF-8 text."},
      {"list.json", "\"list.json\" is not Talvio saved state: it has no \"favorites\" object."},
      {"half.json", "\"half.json\" is not Talvio saved state: it is not valid JSON ("},
      {"empty.json", "\"empty.json\" is not Talvio saved state: it is not valid JSON ("},
      {"folder.json", "\"folder.json\" is not a file Talvio can import."},
      {"huge.json", "\"huge.json\" is too large to be Talvio saved state (100.0 MB; the most is 10.0 MB)."},
      {"missing.json", "Talvio could not open \"missing.json\": No such file or directory."},
  };
  for (const Case& c : cases) {
    auto read = start_call("store_import_read", nullptr);
    platform::FileDialog asked = answer_dialog((dir / c.file).string());
    EXPECT_EQ(asked.purpose, platform::FileDialog::Purpose::Open);
    auto outcome = read.get();
    if (c.error.empty()) {
      ASSERT_TRUE(outcome.ok) << c.file << ": " << outcome.error;
      EXPECT_EQ(json(outcome.value), json({{"file", c.file}, {"contents", version(5)}}));
    } else {
      EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << c.file << ": " << outcome.error;
    }
  }
  EXPECT_FALSE(fs::exists(state_file())) << "reading changes nothing";
}

TEST_F(StateTransfer, ImportReplacesTheStateKeepingTheOldOneAsABackup) {
  ASSERT_TRUE(call("store_write", {{"contents", version(1)}}).ok);
  auto refused = call("store_import", {{"contents", R"({"notes":[]})"}});
  EXPECT_EQ(refused.error, "That is not Talvio saved state: it has no \"favorites\" object.");
  EXPECT_EQ(file_text(state_file()), version(1));

  auto imported = call("store_import", {{"contents", version(9)}});
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(file_text(state_file()), version(9));
  auto backups = call("store_backup_list", nullptr).value;
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(call("store_backup_read", {{"name", backups[0]["name"]}}).value, version(1));
  EXPECT_EQ(events_named(events_of("panel"), "store-replaced"), std::vector<std::string>{"import"});
}

// Added accounts and their markers travel with the state: a backup, an export
// and an import each carry them byte for byte.
TEST_F(StateTransfer, AccountsTravelWithBackupsExportAndImport) {
  const std::string accounts =
      R"({"favorites":{},"toolCopies":{"chatgpt_2":{"of":"chatgpt","name":"Work \u2014 <b>"}},)"
      R"("toolMarkers":{"chatgpt_2":{"emoji":"\ud83d\udcbc"}},"layout":{"v":2,"left":[],"right":[]}})";
  ASSERT_TRUE(call("store_write", {{"contents", accounts}}).ok);
  ASSERT_TRUE(call("store_write", {{"contents", version(2)}}).ok);
  auto backups = call("store_backup_list", nullptr).value;
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(call("store_backup_read", {{"name", backups[0]["name"]}}).value, accounts);
  ASSERT_TRUE(call("store_backup_restore", {{"name", backups[0]["name"]}}).ok);
  EXPECT_EQ(file_text(state_file()), accounts);

  const fs::path target = data_ / "exports" / "accounts.json";
  fs::create_directories(target.parent_path());
  auto exported = start_call("store_export", nullptr);
  answer_dialog(target.string());
  ASSERT_TRUE(exported.get().ok);
  EXPECT_EQ(file_text(target), accounts);

  ASSERT_TRUE(call("store_write", {{"contents", version(3)}}).ok);
  ASSERT_TRUE(call("store_import", {{"contents", file_text(target)}}).ok);
  EXPECT_EQ(file_text(state_file()), accounts);
}

}  // namespace
}  // namespace talvio::shell
