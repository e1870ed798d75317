// The program's command table. Commands join it here as they are built, and
// the permission table is made from the callers their entries name.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "shell/commands.h"
#include "shell/permissions.h"

namespace talvio::shell {

// Every command of the program, group by group.
std::vector<Command> program_commands();

Result<CommandTable> build_command_table();

// The commands of the program, in table order.
const std::vector<std::string>& command_names();

// The program's permission table: each command allowed to the callers its entry names.
PermissionTable default_permission_table();

}  // namespace talvio::shell
