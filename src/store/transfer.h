// Moving the whole app state in and out: reading a backup to restore it,
// reading a file the person chose to import, and writing an export. Every
// text read is checked to be app state before anything uses it, and every
// failure is told in words that name the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "common/result.h"

namespace talvio::store {

// The most an imported file may hold: a person's whole state is a few
// hundred kilobytes; anything near this is not one.
inline constexpr std::uintmax_t kImportLimitBytes = 10u * 1024 * 1024;

// The named backup's text. `name` must be a backup's name ("app_state.<UTC
// time>.json"), never a path.
Result<std::string> read_backup(const std::filesystem::path& store_dir, const std::string& name);

// The text of the file at `path`, when it is app state of at most `limit` bytes.
Result<std::string> read_import(const std::filesystem::path& path, std::uintmax_t limit = kImportLimitBytes);

// The current state file's text, for an export.
Result<std::string> read_for_export(const std::filesystem::path& store_dir);

// Writes `text` to `path` in one step (a temporary file beside it, then a
// rename), owner-only, since it holds notes.
Status write_export(const std::filesystem::path& path, const std::string& text,
                    FileSteps& steps = posix_file_steps());

}  // namespace talvio::store
