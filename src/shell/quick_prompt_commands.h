// The quick prompt page's commands, and the dashboard's way to show it.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> quick_prompt_commands();

}  // namespace talvio::shell
