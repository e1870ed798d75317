// What the running copy does with a later start's request (or its own first
// start's), and the answer that start ends with: an exit status and the
// lines it prints on standard error.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "shell/app_context.h"
#include "shell/command_line.h"
#include "shell/dashboard_tools.h"

namespace talvio::shell {

struct StartAnswer {
  int status = kExitDone;
  std::string message;  // lines for standard error, each ending in '\n'

  bool operator==(const StartAnswer&) const = default;
};

struct StartServices {
  AppContext& app;
  DashboardTools& tools;
  // Shows the quick prompt; runs on the worker that answers the request.
  std::function<void()> show_quick_prompt;
  // How long `--open` waits for a dashboard that has not loaded yet.
  std::chrono::milliseconds dashboard_wait = std::chrono::seconds(30);
};

inline constexpr const char* kDashboardNotLoaded =
    "the dashboard has not loaded yet, so its tools are unknown; try again when it shows";

// "no tool 'x' on your dashboard", with x made safe to print.
std::string no_such_tool_message(std::string_view id);

// Runs on a worker: the window operations wait on the main loop.
StartAnswer answer_start(const StartRequest& request, StartServices& services);

// The main window forward, made again first when it was closed.
void bring_main_window_forward(platform::WindowSystem& windows);

}  // namespace talvio::shell
