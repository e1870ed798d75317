// The profile folders of a tool's further accounts ("copies", id
// "<original>_<n>"): made fresh when a copy is added, cleared or deleted only
// when the person asks, and never a catalog tool's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::windows {

// "<original>_<n>": an original id without "_", then "_" and a number from 2.
bool is_copy_id(std::string_view id);

// A tool id (as tool windows check it) that names a copy.
Status check_copy_id(std::string_view id);

// Makes <app data>/profiles/<id> afresh. False, and nothing made, when
// something of that name exists already: a new copy never takes an old
// folder and its sign-in.
Result<bool> make_copy_folder(const std::filesystem::path& app_data_dir, std::string_view id);

// Deletes a copy's folder, which must sit directly under profiles/, be a real
// folder (not a symbolic link, and profiles/ none either), and have no window
// open. A missing folder is nothing to delete. Waits a little for the engine
// to let go of a profile whose window has just closed. With `close_window`
// an open window of the copy is closed first (as its close button does),
// else an open window refuses the deletion.
Status delete_copy_folder(platform::WindowSystem& windows, const std::filesystem::path& app_data_dir,
                          std::string_view id, bool close_window = false);

// Signs the tool out: the engine clears every kind of its site data (cookies,
// storage, caches, service workers); then the tabs of its open window reload.
Status clear_tool_data(chrome::ChromeState& state, platform::WindowSystem& windows,
                       const std::filesystem::path& app_data_dir, std::string_view id);

// Back to 100 %: the level the tool's profile remembers, and its open window's tabs.
Status reset_tool_zoom(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir, std::string_view id);

// Bytes of the files in the tool's profile folder (links not followed); 0 when
// there is none.
Result<std::uint64_t> tool_data_size(const std::filesystem::path& app_data_dir, std::string_view id);

}  // namespace talvio::windows
