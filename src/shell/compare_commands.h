// open_compare_window and the compare window's own commands from its top bar.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> compare_commands();

}  // namespace talvio::shell
