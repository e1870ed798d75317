// The quick prompt: one small frameless, always-on-top window (label
// "quick-prompt") holding our own page, never a website, centred on the
// monitor with the pointer. The person types a prompt, picks one of their
// tools and sends it there. Made on first use, then only shown and hidden.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/window_system.h"
#include "windows/tool_window.h"

namespace talvio::windows {

inline constexpr const char* kQuickPromptLabel = "quick-prompt";  // the window and its one web view
inline constexpr const char* kQuickPromptTitle = "Talvio quick prompt";
inline constexpr const char* kQuickPromptPage = "quick_prompt.html";
inline constexpr platform::Size kQuickPromptSize{600, 260};
// The page hears this when an already made quick prompt is shown again.
inline constexpr const char* kQuickPromptShowEvent = "quick-prompt-show";
// The longest text the quick prompt is opened with (a selection); longer is cut.
inline constexpr std::size_t kMaxOpeningTextBytes = 200'000;

// The tool a prompt was last sent to, so the next quick prompt (and "Ask …
// about this") offers it first.
struct LastTool {
  std::string id;
  std::string name;
};

// What the quick prompt page reads when it is shown, and what it last sent.
class QuickPromptState {
 public:
  // The text the next showing starts with; taken once.
  void set_opening_text(std::string text);
  std::string take_opening_text();

  // Kept in `file` (JSON), so it outlives the run; unreadable counts as none.
  void set_last_tool_file(std::filesystem::path file);
  std::optional<LastTool> last_tool();
  Status remember_last_tool(const LastTool& tool);

 private:
  std::mutex mutex_;
  std::string opening_text_;
  std::filesystem::path file_;
  std::optional<LastTool> last_;
  bool read_ = false;
};

// The program's one quick prompt state (never destroyed).
QuickPromptState& process_quick_prompt_state();

// Shows the quick prompt over every window, centred on the monitor with the
// pointer, with the focus in its text box holding `text` (empty: a fresh,
// empty box). Makes the window on first use. Call off the main thread or on
// it; every window operation goes through `windows`.
Status show_quick_prompt(platform::WindowSystem& windows, const std::string& text = "");

// Hides it (Escape, a send); hiding a hidden or unmade one does nothing.
void hide_quick_prompt(platform::WindowSystem& windows);

// Where a window of `size` (logical) sits centred on `monitor` (physical).
platform::Rect centred_on(const platform::Rect& monitor, platform::Size size, double scale);

// The text "Ask about this" opens the quick prompt with: the selection in
// quotation marks, its control characters (but line breaks and tabs) dropped,
// cut at kMaxOpeningTextBytes on a character boundary.
std::string quoted_selection(std::string_view selection);

// The context menu entry's text: "Ask <tool> about this" for the last used
// tool, before any was used the first of the dashboard's (the one the quick
// prompt then offers first), or "Ask about this" when there is none.
std::string ask_about_label(const std::optional<LastTool>& last, const std::vector<ToolRequest>& dashboard_tools = {});

}  // namespace talvio::windows
