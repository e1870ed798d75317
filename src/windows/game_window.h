// Game windows: one custom-chrome window per game id, all games sharing one
// web profile. The request comes from network data, so every part of it is
// checked before anything is looked up or made.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "chrome/chrome_state.h"
#include "common/result.h"

namespace talvio::windows {

inline constexpr std::string_view kGameLabelPrefix = "tool-game-";
inline constexpr std::size_t kGameTitleMaxChars = 60;

struct GameRequest {
  std::string id;
  std::string name;
  std::string url;
};

// Runs of lower-case letters and digits joined by single hyphens, 1 to 64
// characters, whose window's site tabs never look like home tabs.
bool game_id_ok(std::string_view id);

// The play address in normalised form, or the message saying why it cannot
// be opened.
Result<std::string> check_game_address(std::string_view url);

// Control and format characters (bidi controls, zero-width marks) removed,
// white space trimmed, at most 60 characters; "Game" when nothing is left.
std::string clean_game_name(std::string_view name);

// <app data>/game-profile: beside the tools' profiles/<id> folders, not among
// them, so that a tool whose id is "games" never shares the games' cookies.
std::filesystem::path games_profile_folder(const std::filesystem::path& app_data_dir);

// Earlier versions kept the games' profile in profiles/games. Called at start,
// before any window opens: the first start without <app data>/game-profile
// moves that folder there, then makes game-profile if it is still missing, so
// that a later tool "games" never has its own profiles/games taken. Errors
// leave the games a fresh profile, never a tool's.
Status adopt_earlier_games_profile(const std::filesystem::path& app_data_dir);

// Opens the game's window, or only brings it forward when it is open.
Status open_game_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                        const GameRequest& game);

}  // namespace talvio::windows
