#include "shell/command_table.h"

#include "chrome/chrome_state.h"
#include "panel/panel_state.h"
#include "shell/chrome_commands.h"
#include "shell/compare_commands.h"
#include "shell/dashboard_tools.h"
#include "shell/global_shortcut.h"
#include "shell/icon_commands.h"
#include "shell/panel_commands.h"
#include "shell/profile_commands.h"
#include "shell/quick_prompt_commands.h"
#include "shell/state_registry.h"
#include "shell/state_transfer_commands.h"
#include "shell/store_commands.h"
#include "shell/windows_commands.h"

namespace talvio::shell {

std::vector<Command> program_commands() {
  std::vector<Command> commands;
  for (auto group : {store_commands, state_transfer_commands, chrome_commands, compare_commands, windows_commands,
                     profile_commands,
                     panel_commands, icon_commands, dashboard_tools_commands, global_shortcut_commands,
                     quick_prompt_commands}) {
    for (auto& command : group()) commands.push_back(std::move(command));
  }
  return commands;
}

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& command : program_commands()) out.push_back(command.name);
    return out;
  }();
  return names;
}

PermissionTable default_permission_table() {
  std::vector<CommandCallers> callers;
  for (auto& command : program_commands()) callers.push_back({command.name, command.callers});
  return permission_table_for(callers);
}

Result<CommandTable> build_command_table() {
  CommandTable table;
  std::vector<Command> commands = program_commands();
  state_registry().add("chrome", [] { return chrome::describe(chrome::process_chrome_state()); });
  state_registry().add("panel", [] { return panel::describe(panel::process_panel_state()); });
  // Short-lived threads still running, so a test can wait until none is left.
  state_registry().add("threads", [] {
    return nlohmann::json{{"newWindow", chrome::process_chrome_state().threads().running()},
                          {"focusWatch", panel::process_panel_state().threads().running()}};
  });
  for (auto& command : commands) {
    if (auto status = table.add(std::move(command)); !status) return fail(status.error());
  }
  return table;
}

}  // namespace talvio::shell
