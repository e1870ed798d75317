#include "shell/command_table.h"

#ifdef TALVIO_HAVE_STORE
#include "shell/store_commands.h"
#endif

namespace talvio::shell {

Result<CommandTable> build_command_table() {
  CommandTable table;
  std::vector<Command> commands;
#ifdef TALVIO_HAVE_STORE
  for (auto& command : store_commands()) commands.push_back(std::move(command));
#endif
  for (auto& command : commands) {
    if (auto status = table.add(std::move(command)); !status) return fail(status.error());
  }
  return table;
}

}  // namespace talvio::shell
