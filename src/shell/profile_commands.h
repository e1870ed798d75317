// The commands on tools' web profiles: making and deleting the folder of an
// added account, signing a tool out, and telling the size of its data.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> profile_commands();

}  // namespace talvio::shell
