// open_tool_window, open_game_window, list_open_windows and focus_window.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> windows_commands();

}  // namespace talvio::shell
