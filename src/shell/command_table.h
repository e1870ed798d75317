// The program's command table. Commands join it here as they are built.
#pragma once

#include "common/result.h"
#include "shell/commands.h"

namespace talvio::shell {

Result<CommandTable> build_command_table();

}  // namespace talvio::shell
