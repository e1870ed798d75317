// The tools the person's dashboard opens in windows of their own (tools,
// copies, agents), as the dashboard page last told them: a later start's
// `--open ID` finds its tool here. Empty until the dashboard has loaded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "windows/tool_window.h"

namespace talvio::shell {

// More than any dashboard holds; a longer list is refused.
inline constexpr std::size_t kMaxDashboardTools = 10000;

class DashboardTools {
 public:
  void set(std::vector<windows::ToolRequest> tools);
  // The list once the dashboard has given one, waiting at most `wait` for it.
  std::optional<std::vector<windows::ToolRequest>> wait_for_list(std::chrono::milliseconds wait);
  void forget();  // for tests

 private:
  std::mutex mutex_;
  std::condition_variable given_;
  std::optional<std::vector<windows::ToolRequest>> tools_;
};

DashboardTools& process_dashboard_tools();

// set_dashboard_tools {tools: [{id, name, url}, …]}
std::vector<Command> dashboard_tools_commands();

}  // namespace talvio::shell
