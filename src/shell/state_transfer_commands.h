// Backups, restore, export and import as command-table entries. Only the
// dashboard's pages (main window, home tabs) are granted them.
//
//   store_backup_list     no arguments. Result: [{ name, time (ms since 1970), size }], newest first.
//   store_backup_read     { name: string, a backup's file name }. Result: its text.
//   store_backup_restore  { name } : the backup becomes the state, as a save that keeps the
//                         current state as a backup first. Result: null.
//   store_export          no arguments: asks for a file (save dialog) and writes the current
//                         state there. Result: { file: the path } or null when cancelled.
//   store_import_read     no arguments: asks for a file (open dialog) and reads it.
//                         Result: { file: its name, contents: its text } or null when cancelled.
//   store_import          { contents: string, app state }: replaces the state, as a save that
//                         keeps the current state as a backup first. Result: null.
// After a restore or an import every page holding the state is told to reload it.
#pragma once

#include <vector>

#include "shell/commands.h"

namespace talvio::shell {

std::vector<Command> state_transfer_commands();

}  // namespace talvio::shell
