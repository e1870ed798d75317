// store_read and store_write as command-table entries.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> store_commands();

}  // namespace talvio::shell
