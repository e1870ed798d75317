#include "shell/command_table.h"

#ifdef TALVIO_HAVE_STORE
#include "shell/store_commands.h"
#endif
#ifdef TALVIO_HAVE_CHROME
#include "chrome/chrome_state.h"
#include "shell/chrome_commands.h"
#include "shell/state_registry.h"
#endif
#ifdef TALVIO_HAVE_WINDOWS
#include "shell/windows_commands.h"
#endif
#ifdef TALVIO_HAVE_PANEL
#include "panel/panel_state.h"
#include "shell/panel_commands.h"
#include "shell/state_registry.h"
#endif

namespace talvio::shell {

Result<CommandTable> build_command_table() {
  CommandTable table;
  std::vector<Command> commands;
#ifdef TALVIO_HAVE_STORE
  for (auto& command : store_commands()) commands.push_back(std::move(command));
#endif
#ifdef TALVIO_HAVE_CHROME
  for (auto& command : chrome_commands()) commands.push_back(std::move(command));
  state_registry().add("chrome", [] { return chrome::describe(chrome::process_chrome_state()); });
#endif
#ifdef TALVIO_HAVE_WINDOWS
  for (auto& command : windows_commands()) commands.push_back(std::move(command));
#endif
#ifdef TALVIO_HAVE_PANEL
  for (auto& command : panel_commands()) commands.push_back(std::move(command));
  state_registry().add("panel", [] { return panel::describe(panel::process_panel_state()); });
#endif
  for (auto& command : commands) {
    if (auto status = table.add(std::move(command)); !status) return fail(status.error());
  }
  return table;
}

}  // namespace talvio::shell
