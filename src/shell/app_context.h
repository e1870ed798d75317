// What every command handler is given besides its arguments.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/window_system.h"

namespace talvio::shell {

struct AppContext {
  std::filesystem::path app_data_dir;  // user data folder + application identifier
  platform::WindowSystem& windows;
  // Stands in for the system's file dialog when set (the test hooks answer it).
  std::function<void(const platform::FileDialog&, platform::FileChosen)> file_chooser = {};

  void choose_file(const platform::FileDialog& dialog, platform::FileChosen done) {
    if (file_chooser) {
      file_chooser(dialog, std::move(done));
    } else {
      windows.choose_file(dialog, std::move(done));
    }
  }
};

struct CommandContext {
  AppContext& app;
  std::string window_label;  // the window holding the calling web view
  std::string view_label;    // the calling web view
};

}  // namespace talvio::shell
