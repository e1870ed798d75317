// open_panel and close_panel.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> panel_commands();

}  // namespace talvio::shell
