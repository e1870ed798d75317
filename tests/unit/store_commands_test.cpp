#include "shell/store_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/fake/fake_window_system.h"
#include "shell/dispatcher.h"

namespace talvio::shell {
namespace {

// The store commands through the whole dispatch path, on a real folder.
TEST(StoreCommands, ReadAndWriteThroughTheDispatcher) {
  char pattern[] = "/tmp/talvio-store-cmd-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path data = pattern;
  platform::FakeWindowSystem windows;
  AppContext app{data, windows};
  PermissionTable permissions = default_permission_table();
  CommandTable table;
  for (auto& command : store_commands()) ASSERT_TRUE(table.add(std::move(command)).ok());
  WorkerPool pool(1, 8);
  Dispatcher dispatcher(app, permissions, table, pool);
  auto call = [&](std::string name, std::string args, std::string view, std::string window) {
    // Shared: the worker may still be inside set_value when get() returns.
    auto answer = std::make_shared<std::promise<platform::BridgeOutcome>>();
    dispatcher.handle({platform::BridgeCall::Kind::Command, name, args, view, window, "talvio://localhost/index.html"},
                      [answer](platform::BridgeOutcome outcome) { answer->set_value(std::move(outcome)); });
    return answer->get_future().get();
  };

  EXPECT_EQ(call("store_read", "", "main", "main").value, "");
  const std::string doc = R"({"favorites":{"row1":[]}})";
  auto written = call("store_write", nlohmann::json{{"contents", doc}, {"expected", nullptr}}.dump(), "main", "main");
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(call("store_read", "{}", "browser-tab-home-2", "browser").value, doc);

  // A top bar is refused and the file stays as it was.
  auto refused = call("store_write", nlohmann::json{{"contents", R"({"favorites":{}})"}}.dump(), "browser-bar", "browser");
  EXPECT_EQ(refused.error, "command 'store_write' is not allowed for this page");
  std::ifstream file(data / "store" / "app_state.json");
  std::string on_disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, doc);

  auto missing = call("store_write", "{}", "panel", "panel");
  EXPECT_EQ(missing.error, "store_write: missing required argument 'contents'");
  pool.stop();
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace talvio::shell
