// The store's commands through the whole dispatch path on a real folder, with
// the program's pages standing in the fake window system: the main window's
// dashboard, a browser window with a home tab and a site tab, and the panel.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_window_system.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/permissions.h"
#include "shell/worker_pool.h"

namespace talvio::shell::testing {

class StoreCommandsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvio-store-cmd-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    data_ = pattern;
    auto built = build_command_table();
    ASSERT_TRUE(built.ok()) << built.error();
    table_ = std::make_unique<CommandTable>(std::move(built).value());
    app_ = std::make_unique<AppContext>(AppContext{data_, windows_});
    dispatcher_ = std::make_unique<Dispatcher>(*app_, permissions_, *table_, pool_);
    add_page("main", "main", platform::PageAddress::local("index.html"));
    add_page("browser", "browser-tab-home-1", platform::PageAddress::local("index.html"));
    add_page("browser", "browser-tab-site-2", platform::PageAddress::web("https://example.com/"));
    add_page("browser", "browser-bar", platform::PageAddress::local("chrome_bar.html"));
    add_page("panel", "panel", platform::PageAddress::local("panel.html?kind=notes"));
  }
  void TearDown() override {
    pool_.stop();
    std::filesystem::remove_all(data_);
  }

  void add_page(const std::string& window, const std::string& view, const platform::PageAddress& page) {
    if (!windows_.window_exists(window)) {
      platform::WindowOptions options;
      options.label = window;
      ASSERT_TRUE(windows_.create_window(options).ok());
    }
    platform::WebViewOptions options;
    options.label = view;
    options.page = page;
    ASSERT_TRUE(windows_.add_web_view(window, options).ok());
  }

  // One call from `view` (in `window`), as the page's bridge makes it; the answer comes later.
  std::future<platform::BridgeOutcome> start_call(const std::string& name, const nlohmann::json& args,
                                                  const std::string& view = "main", const std::string& window = "main") {
    auto answer = std::make_shared<std::promise<platform::BridgeOutcome>>();
    auto uri = windows_.current_uri(view);
    dispatcher_->handle({platform::BridgeCall::Kind::Command, name, args.is_null() ? "" : args.dump(), view, window,
                         uri ? *uri : ""},
                        [answer](platform::BridgeOutcome outcome) { answer->set_value(std::move(outcome)); });
    return answer->get_future();
  }

  platform::BridgeOutcome call(const std::string& name, const nlohmann::json& args, const std::string& view = "main",
                               const std::string& window = "main") {
    return start_call(name, args, view, window).get();
  }

  // Waits (bounded) until a file dialog is asked for and answers it as the person would.
  platform::FileDialog answer_dialog(std::optional<std::string> path) {
    for (int i = 0; i < 500 && windows_.file_dialogs().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto asked = windows_.file_dialogs();
    EXPECT_FALSE(asked.empty()) << "no file dialog was asked for";
    if (asked.empty()) return {};
    EXPECT_TRUE(windows_.answer_file_dialog(std::move(path)));
    return asked.front();
  }

  // The events a view was sent, as {event, payload}.
  std::vector<nlohmann::json> events_of(const std::string& view) const {
    std::vector<nlohmann::json> out;
    auto record = windows_.view(view);
    if (!record) return out;
    for (const auto& script : record->scripts) {
      auto json_start = script.find('{');
      auto json_end = script.rfind('}');
      if (json_start == std::string::npos) continue;
      auto parsed = nlohmann::json::parse(script.substr(json_start, json_end - json_start + 1), nullptr, false);
      if (!parsed.is_discarded()) out.push_back(parsed);
    }
    return out;
  }

  std::filesystem::path store_dir() const { return data_ / "store"; }
  std::filesystem::path state_file() const { return store_dir() / "app_state.json"; }

  std::filesystem::path data_;
  platform::FakeWindowSystem windows_;
  PermissionTable permissions_ = default_permission_table();
  std::unique_ptr<CommandTable> table_;
  std::unique_ptr<AppContext> app_;
  WorkerPool pool_{1, 8};
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace talvio::shell::testing
