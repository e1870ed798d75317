// The program's identity and its start-up configuration.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/window_system.h"
#include "shell/permissions.h"

namespace talvio::shell {

struct AppIdentity {
  std::string product_name = "Talvio";
  std::string version = "1.0.0";
  std::string identifier = "app.talvio.Talvio";
  std::string description = "Talvio \u2014 the free AI-workspace browser";
};

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainPage = "index.html";

struct Config {
  AppIdentity identity;
  platform::WindowOptions main_window;
  std::string main_page;
  std::vector<std::string> local_files;  // every file the local scheme serves
  PermissionTable permissions;
  std::filesystem::path app_data_dir;
};

// The main window's settings; also used when the main window is made again.
platform::WindowOptions main_window_options();
// The main window's one web view, the dashboard page filling the window.
platform::WebViewOptions main_view_options();

// Builds and checks the configuration. `local_files` are the stored pages
// and data files; `user_data_dir` the user's data folder.
Result<Config> build_config(std::vector<std::string> local_files, const std::string& user_data_dir);

inline constexpr const char* kStackThreadFailure = "unable to create thread with 8MiB stack";
inline constexpr const char* kConfigFailurePrefix = "the generated configuration failed during creation: ";

// Runs `build` on a thread with an 8 MiB stack and waits for it. Fails with
// kStackThreadFailure when that thread cannot be started, and with
// kConfigFailurePrefix + the reason when building fails.
Result<Config> build_on_large_stack(const std::function<Result<Config>()>& build,
                                    size_t stack_bytes = 8u << 20);

}  // namespace talvio::shell
