#include "shell/start_requests.h"

#include <algorithm>

#include "chrome/chrome.h"
#include "chrome/tab_commands.h"
#include "shell/config.h"
#include "windows/tool_window.h"

namespace talvio::shell {
namespace {

chrome::Chrome chrome_of(StartServices& services) {
  return {services.app.windows, chrome::process_chrome_state()};
}

StartAnswer failed(std::string line) { return {kExitFailed, "talvio: " + line + "\n"}; }

StartAnswer open_addresses(const StartRequest& request, StartServices& services) {
  auto chrome = chrome_of(services);
  StartAnswer answer;
  for (const auto& address : request.addresses) {
    if (auto status = chrome::open_browser(chrome, address); !status) {
      answer.status = kExitFailed;
      answer.message += "talvio: could not open " + printable(address) + ": " + status.error() + "\n";
    }
  }
  return answer;
}

// The list the dashboard gave; when it has not given one yet, its window is
// made again if it was closed, and its page is given time to load.
std::optional<std::vector<windows::ToolRequest>> dashboard_list(StartServices& services) {
  if (auto list = services.tools.wait_for_list(std::chrono::milliseconds(0))) return list;
  if (!services.app.windows.window_exists(kMainWindowLabel)) bring_main_window_forward(services.app.windows);
  return services.tools.wait_for_list(services.dashboard_wait);
}

StartAnswer open_tool(const StartRequest& request, StartServices& services) {
  auto list = dashboard_list(services);
  if (!list) return failed(kDashboardNotLoaded);
  auto found = std::find_if(list->begin(), list->end(),
                            [&request](const windows::ToolRequest& tool) { return tool.id == request.tool_id; });
  if (found == list->end()) return failed(no_such_tool_message(request.tool_id));
  auto chrome = chrome_of(services);
  if (auto status = windows::open_tool_window(chrome, services.app.app_data_dir, *found); !status) {
    return failed("could not open " + printable(found->name) + ": " + status.error());
  }
  return {};
}

StartAnswer open_browser_home(StartServices& services) {
  auto chrome = chrome_of(services);
  if (auto status = chrome::open_browser_home(chrome); !status) return failed(status.error());
  return {};
}

}  // namespace

std::string no_such_tool_message(std::string_view id) { return "no tool '" + printable(id) + "' on your dashboard"; }

void bring_main_window_forward(platform::WindowSystem& windows) {
  chrome::Chrome chrome{windows, chrome::process_chrome_state()};
  if (!chrome::ensure_main_window(chrome, main_window_options(), main_view_options())) return;
  chrome::bring_to_front(windows, kMainWindowLabel);
}

StartAnswer answer_start(const StartRequest& request, StartServices& services) {
  switch (request.action) {
    case StartAction::Show:
      bring_main_window_forward(services.app.windows);
      return {};
    case StartAction::OpenAddresses: return open_addresses(request, services);
    case StartAction::OpenTool: return open_tool(request, services);
    case StartAction::NewBrowserWindow: return open_browser_home(services);
    case StartAction::QuickPrompt:
      if (services.show_quick_prompt) {
        services.show_quick_prompt();
      } else {
        bring_main_window_forward(services.app.windows);
      }
      return {};
    case StartAction::Help:
    case StartAction::Version:
      break;  // answered by the start itself
  }
  return {};
}

}  // namespace talvio::shell
