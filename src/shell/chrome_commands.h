// open_browser and the top bar's tab commands.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> chrome_commands();

}  // namespace talvio::shell
