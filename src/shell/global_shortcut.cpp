#include "shell/global_shortcut.h"

#include <atomic>
#include <fstream>
#include <vector>

#include "common/atomic_file.h"
#include "common/text.h"

namespace talvio::shell {
namespace {

constexpr std::size_t kMaxShortcutBytes = 64;

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::vector<std::string> split_on_plus(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string_view::npos; start = plus + 1) {
    parts.emplace_back(trim_spaces(text.substr(start, plus - start)));
  }
  parts.emplace_back(trim_spaces(text.substr(start)));
  return parts;
}

bool set_modifier(platform::GlobalKey& key, const std::string& lowered) {
  bool* flag = lowered == "ctrl" || lowered == "control" ? &key.ctrl
               : lowered == "alt"                        ? &key.alt
               : lowered == "shift"                      ? &key.shift
               : lowered == "super" || lowered == "meta" ? &key.super
                                                         : nullptr;
  if (!flag || *flag) return false;
  *flag = true;
  return true;
}

// The key's name as shown; empty when it is not one the program can hold.
std::string key_name(const std::string& lowered) {
  if (lowered == "space") return "Space";
  if (lowered.size() == 1 && ((lowered[0] >= 'a' && lowered[0] <= 'z') || (lowered[0] >= '0' && lowered[0] <= '9'))) {
    return std::string(1, static_cast<char>(lowered[0] >= 'a' ? lowered[0] - 'a' + 'A' : lowered[0]));
  }
  if (lowered.size() >= 2 && lowered.size() <= 3 && lowered[0] == 'f') {
    const std::string digits = lowered.substr(1);
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits[0] != '0') {
      const int number = std::stoi(digits);
      if (number >= 1 && number <= 12) return "F" + digits;
    }
  }
  return "";
}

const char* state_name(platform::GlobalKeyResult result) {
  switch (result) {
    case platform::GlobalKeyResult::Grabbed: return "active";
    case platform::GlobalKeyResult::Desktop: return "desktop";
    case platform::GlobalKeyResult::Taken: return "taken";
    case platform::GlobalKeyResult::Unsupported: return "unavailable";
  }
  return "unavailable";
}

std::string message_for(platform::GlobalKeyResult result, const std::string& keys) {
  switch (result) {
    case platform::GlobalKeyResult::Grabbed:
      return keys + " shows the quick prompt from any program.";
    case platform::GlobalKeyResult::Desktop:
      return "Your desktop keeps the quick prompt's key for Talvio. It may ask you to confirm " + keys +
             "; its keyboard settings show the key it gave, and change it.";
    case platform::GlobalKeyResult::Taken:
      return "Another program already uses " + keys +
             ", so Talvio cannot. Choose other keys, or bind this command to a key in your desktop's keyboard settings:";
    case platform::GlobalKeyResult::Unsupported:
      break;
  }
  return "This desktop does not let Talvio set a key of its own. Bind this command to a key in your desktop's "
         "keyboard settings:";
}

std::optional<std::string> read_stored(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  return line;
}

std::atomic<GlobalShortcut*> g_shortcut{nullptr};

platform::GlobalKey default_key() { return parse_shortcut(kDefaultShortcut).value(); }

}  // namespace

Result<platform::GlobalKey> parse_shortcut(std::string_view text) {
  if (text.size() > kMaxShortcutBytes) return fail("Those keys are too long to be a shortcut.");
  const auto parts = split_on_plus(trim_spaces(text));
  platform::GlobalKey key;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!set_modifier(key, text::ascii_lowercase(parts[i]))) {
      return fail("'" + parts[i] + "' is not Ctrl, Alt, Shift or Super.");
    }
  }
  key.key = key_name(text::ascii_lowercase(parts.back()));
  if (key.key.empty()) return fail("Choose a letter, a digit, Space or F1 to F12 as the shortcut's key.");
  if (!key.ctrl && !key.alt && !key.super) return fail("A shortcut needs Ctrl, Alt or Super, so that typing is never caught.");
  return key;
}

std::string shortcut_text(const platform::GlobalKey& key) {
  std::string out;
  if (key.ctrl) out += "Ctrl+";
  if (key.alt) out += "Alt+";
  if (key.shift) out += "Shift+";
  if (key.super) out += "Super+";
  return out + key.key;
}

GlobalShortcut::GlobalShortcut(platform::WindowSystem& windows, std::filesystem::path settings_file,
                               std::function<void()> pressed)
    : windows_(windows), settings_file_(std::move(settings_file)), pressed_(std::move(pressed)) {
  key_ = default_key();
}

platform::GlobalKeyResult GlobalShortcut::hold(const platform::GlobalKey& key) {
  const auto result = windows_.grab_global_key(key, pressed_);
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = key;
  result_ = result;
  return result;
}

void GlobalShortcut::start() {
  platform::GlobalKey key = default_key();
  if (auto stored = read_stored(settings_file_)) {
    if (auto parsed = parse_shortcut(*stored)) key = *parsed;
  }
  hold(key);
}

void GlobalShortcut::stop() { (void)windows_.release_global_key(); }

OrderedJson GlobalShortcut::describe() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string keys = shortcut_text(key_);
  OrderedJson out = OrderedJson::object();
  out["keys"] = keys;
  out["state"] = state_name(result_);
  out["message"] = message_for(result_, keys);
  out["command"] = kQuickPromptCommand;
  return out;
}

Result<OrderedJson> GlobalShortcut::change(std::string_view keys) {
  auto key = parse_shortcut(keys);
  if (!key) return fail(key.error());
  if (auto stored = write_file_atomically(settings_file_, shortcut_text(*key) + "\n"); !stored) {
    return fail("Could not keep the new shortcut: " + stored.error());
  }
  hold(*key);
  return describe();
}

void set_process_global_shortcut(GlobalShortcut* shortcut) { g_shortcut = shortcut; }

std::vector<Command> global_shortcut_commands() {
  using enum Caller;
  return {
      {"global_shortcut", {Dashboard}, {},
       [](const CommandContext&, const Args&) -> Result<OrderedJson> {
         GlobalShortcut* shortcut = g_shortcut;
         if (!shortcut) return fail("the shortcut is not set up yet");
         return shortcut->describe();
       }},
      {"set_global_shortcut", {Dashboard}, {{"keys", ArgType::String, true, {}}},
       [](const CommandContext&, const Args& args) -> Result<OrderedJson> {
         GlobalShortcut* shortcut = g_shortcut;
         if (!shortcut) return fail("the shortcut is not set up yet");
         return shortcut->change(args.string("keys"));
       }},
  };
}

}  // namespace talvio::shell
