// The program's own key that shows the quick prompt from anywhere: the keys
// the person chose (kept in a file of the data folder), whether the display
// let the program hold them, and the side bar's words for either case. Where
// it cannot, the person binds kQuickPromptCommand in the desktop's settings.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/ordered_json.h"
#include "common/result.h"
#include "platform/window_system.h"
#include "shell/commands.h"

namespace talvio::shell {

inline constexpr const char* kDefaultShortcut = "Ctrl+Alt+Space";
inline constexpr const char* kQuickPromptCommand = "talvio --quick-prompt";
inline constexpr const char* kShortcutFile = "global-shortcut";

// "Ctrl+Alt+Space", "super+shift+k", "Alt+F5": modifiers in any order and
// case, then one key; at least Ctrl, Alt or Super, so that typing is never caught.
Result<platform::GlobalKey> parse_shortcut(std::string_view text);
// The keys as the side bar shows them: "Ctrl+Alt+Shift+Super+K".
std::string shortcut_text(const platform::GlobalKey& key);

class GlobalShortcut {
 public:
  GlobalShortcut(platform::WindowSystem& windows, std::filesystem::path settings_file, std::function<void()> pressed);

  // Holds the stored keys (the default when none are stored or the file
  // cannot be read; such a file is left as it is).
  void start();
  void stop();
  // {keys, state: "active" | "desktop" | "taken" | "unavailable", message, command}
  OrderedJson describe();
  // Stores the new keys and holds them; bad keys change nothing.
  Result<OrderedJson> change(std::string_view keys);

 private:
  platform::GlobalKeyResult hold(const platform::GlobalKey& key);

  platform::WindowSystem& windows_;
  std::filesystem::path settings_file_;
  std::function<void()> pressed_;
  std::mutex mutex_;  // guards the two below; never held across a window-system call
  platform::GlobalKey key_;
  platform::GlobalKeyResult result_ = platform::GlobalKeyResult::Unsupported;
};

// The one the commands reach; set by the program at start, null in between.
void set_process_global_shortcut(GlobalShortcut* shortcut);

// global_shortcut {} and set_global_shortcut {keys}
std::vector<Command> global_shortcut_commands();

}  // namespace talvio::shell
