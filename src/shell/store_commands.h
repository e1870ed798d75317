// store_read and store_write as command-table entries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shell/commands.h"
#include "store/state_preread.h"

namespace talvio::shell {

std::vector<Command> store_commands();

// For the main window's first page: the script that hands it the answer of
// its first store_read from the state file read ahead at start (and the
// notice of a file kept aside), so that the dashboard draws its first frame
// without a round trip. Empty when the read ahead has nothing to give any
// more (the page then asks as usual).
std::string first_store_read_ahead(store::StatePreread& preread, const std::filesystem::path& store_dir);

}  // namespace talvio::shell
