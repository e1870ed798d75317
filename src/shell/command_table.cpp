#include "shell/command_table.h"

#include "chrome/chrome_state.h"
#include "panel/panel_state.h"
#include "shell/chrome_commands.h"
#include "shell/icon_commands.h"
#include "shell/panel_commands.h"
#include "shell/state_registry.h"
#include "shell/state_transfer_commands.h"
#include "shell/store_commands.h"
#include "shell/windows_commands.h"

namespace talvio::shell {

Result<CommandTable> build_command_table() {
  CommandTable table;
  std::vector<Command> commands;
  for (auto group : {store_commands, state_transfer_commands, chrome_commands, windows_commands, panel_commands,
                     icon_commands}) {
    for (auto& command : group()) commands.push_back(std::move(command));
  }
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
