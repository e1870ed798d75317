#include "windows/quick_prompt.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/text.h"

namespace talvio::windows {
namespace {

// A tool's name as the context menu shows it.
constexpr std::size_t kMaxMenuNameCharacters = 60;

platform::WindowOptions window_options(bool composited) {
  platform::WindowOptions options;
  options.label = kQuickPromptLabel;
  options.title = kQuickPromptTitle;
  options.inner_size = kQuickPromptSize;
  options.resizable = false;
  options.decorated = false;  // the page draws the card, its edge and its shadow
  options.transparent = composited;
  options.keep_above = true;
  options.skip_taskbar = true;
  options.utility = true;
  options.visible = false;
  options.keeps_program_running = false;
  return options;
}

platform::WebViewOptions view_options(bool composited) {
  platform::WebViewOptions view;
  view.label = kQuickPromptLabel;
  view.page = platform::PageAddress::local(kQuickPromptPage);
  view.fill_window = true;
  view.transparent_background = composited;
  return view;
}

Status make_window(platform::WindowSystem& windows) {
  bool composited = windows.compositing();
  if (auto status = windows.create_window(window_options(composited)); !status) return status;
  if (auto status = windows.add_web_view(kQuickPromptLabel, view_options(composited)); !status) {
    (void)windows.destroy_window(kQuickPromptLabel);  // an empty window would be reused as it is
    return status;
  }
  return {};
}

void place(platform::WindowSystem& windows) {
  auto monitor = windows.pointer_monitor_rect_physical();
  if (!monitor || !*monitor) return;  // left where the window system put it
  auto scale = windows.scale_factor(kQuickPromptLabel);
  platform::Rect at = centred_on(**monitor, kQuickPromptSize, scale ? *scale : 1.0);
  (void)windows.move_physical(kQuickPromptLabel, at.x, at.y);
}

std::string clean_name(std::string_view name) {
  std::string out;
  std::size_t i = 0, kept = 0;
  while (i < name.size() && kept < kMaxMenuNameCharacters) {
    char32_t cp = text::next_code_point(name, i);
    if (text::is_control(cp) || text::is_format(cp)) continue;
    text::append_utf8(out, cp);
    ++kept;
  }
  return out;
}

}  // namespace

void QuickPromptState::set_opening_text(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  opening_text_ = std::move(text);
}

std::string QuickPromptState::take_opening_text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(opening_text_, {});
}

void QuickPromptState::set_last_tool_file(std::filesystem::path file) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = std::move(file);
  read_ = false;
  last_.reset();
}

std::optional<LastTool> QuickPromptState::last_tool() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_ || file_.empty()) return last_;
  read_ = true;
  std::ifstream in(file_);
  if (!in) return last_;
  std::stringstream text;
  text << in.rdbuf();
  auto saved = nlohmann::json::parse(text.str(), nullptr, false);
  if (saved.is_object() && saved.value("id", nlohmann::json()).is_string() &&
      saved.value("name", nlohmann::json()).is_string()) {
    last_ = LastTool{saved["id"].get<std::string>(), saved["name"].get<std::string>()};
  }
  return last_;
}

Status QuickPromptState::remember_last_tool(const LastTool& tool) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = tool;
  read_ = true;
  if (file_.empty()) return {};
  // Written aside and renamed over, so a cut-off write leaves the old one.
  std::filesystem::path part = file_;
  part += ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << nlohmann::json{{"id", tool.id}, {"name", tool.name}}.dump();
    if (!out.flush()) return fail("could not save the last used tool");
  }
  std::error_code error;
  std::filesystem::rename(part, file_, error);
  if (error) return fail("could not save the last used tool: " + error.message());
  return {};
}

QuickPromptState& process_quick_prompt_state() {
  static auto* state = new QuickPromptState();
  return *state;
}

platform::Rect centred_on(const platform::Rect& monitor, platform::Size size, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  int width = static_cast<int>(std::lround(size.width * scale));
  int height = static_cast<int>(std::lround(size.height * scale));
  int x = monitor.x + std::max(0, (monitor.width - width) / 2);
  // A little above the middle, where the eye goes first.
  int y = monitor.y + std::max(0, (monitor.height - height) * 2 / 5);
  return {x, y, width, height};
}

std::string quoted_selection(std::string_view selection) {
  std::string kept;
  std::size_t i = 0;
  while (i < selection.size()) {
    char32_t cp = text::next_code_point(selection, i);
    if (text::is_control(cp) && cp != '\n' && cp != '\t') continue;
    text::append_utf8(kept, cp);
  }
  // Leading and trailing blank lines of a sloppy selection say nothing.
  auto first = kept.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  kept = kept.substr(first, kept.find_last_not_of(" \t\n") - first + 1);
  return text::cut_to_bytes("\"" + kept + "\"\n", kMaxOpeningTextBytes);
}

std::string ask_about_label(const std::optional<LastTool>& last, const std::vector<ToolRequest>& dashboard_tools) {
  std::string name = last                     ? clean_name(last->name)
                     : dashboard_tools.empty() ? ""
                                               : clean_name(dashboard_tools.front().name);
  if (name.empty()) return "Ask about this";
  return "Ask " + name + " about this";
}

Status show_quick_prompt(platform::WindowSystem& windows, const std::string& text) {
  process_quick_prompt_state().set_opening_text(text::cut_to_bytes(text, kMaxOpeningTextBytes));
  bool existed = windows.window_exists(kQuickPromptLabel);
  if (!existed) {
    if (auto status = make_window(windows); !status) return fail("Could not open the quick prompt: " + status.error());
  }
  place(windows);
  // A page already loaded reads its text again; a new one reads it as it starts.
  if (existed) (void)windows.emit_event(kQuickPromptLabel, kQuickPromptShowEvent, nullptr);
  if (auto status = windows.show_window(kQuickPromptLabel); !status) return status;
  (void)windows.set_always_on_top(kQuickPromptLabel, true);
  (void)windows.focus_window(kQuickPromptLabel);
  (void)windows.focus_web_view(kQuickPromptLabel);
  return {};
}

void hide_quick_prompt(platform::WindowSystem& windows) {
  if (!windows.window_exists(kQuickPromptLabel)) return;
  (void)windows.hide_window(kQuickPromptLabel);
}

}  // namespace talvio::windows
