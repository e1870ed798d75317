// What every command handler is given besides its arguments.
#pragma once

#include <filesystem>
#include <string>

#include "platform/window_system.h"

namespace talvio::shell {

struct AppContext {
  std::filesystem::path app_data_dir;  // user data folder + application identifier
  platform::WindowSystem& windows;
};

struct CommandContext {
  AppContext& app;
  std::string window_label;  // the window holding the calling web view
  std::string view_label;    // the calling web view
};

}  // namespace talvio::shell
