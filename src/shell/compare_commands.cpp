#include "shell/compare_commands.h"

#include <cmath>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "common/text.h"
#include "shell/page_news.h"
#include "windows/compare_window.h"

namespace talvio::shell {
namespace {

constexpr const char* kCompareLayoutEvent = "compare-layout";
// What the dashboard already left out is shown in the bar: a few short lines.
constexpr std::size_t kMaxNotes = 8;
constexpr std::size_t kMaxNoteCharacters = 300;

chrome::Chrome chrome_of(const CommandContext& context) {
  return {context.app.windows, chrome::process_chrome_state()};
}

Result<OrderedJson> null_or(const Status& status) {
  if (!status) return fail(status.error());
  return OrderedJson(nullptr);
}

// The dashboard keeps the layout in the app state: it hears every change,
// and that the window closed (open: false).
void tell_layout(AppContext& app, const std::string& window_label) {
  auto layout = chrome::compare_layout_of(chrome::process_chrome_state(), window_label);
  nlohmann::json payload = layout ? *layout : nlohmann::json::object();
  payload["open"] = layout.ok();
  tell_pages(app, Audience::Dashboards, kCompareLayoutEvent, payload);
}

Result<windows::CompareRequest> request_of(const Args& args) {
  windows::CompareRequest request;
  for (const auto& tool : args.get("tools")) {
    if (!tool.is_object()) return fail("each tool must be an object");
    auto text = [&](const char* key) { return tool.contains(key) && tool[key].is_string() ? tool[key].get<std::string>() : ""; };
    request.tools.push_back({{text("id"), text("name"), text("url")}, text("promptUrl")});
  }
  if (args.has("widths")) {
    for (const auto& width : args.get("widths")) {
      // Not a number: a share no pane can have, so all share equally.
      request.widths.push_back(width.is_number() ? width.get<double>() : std::nan(""));
    }
  }
  if (args.has("leftOut")) {
    for (const auto& note : args.get("leftOut")) {
      if (!note.is_string()) continue;
      if (request.left_out.size() == kMaxNotes) break;
      request.left_out.push_back(text::cut_to_characters(note.get<std::string>(), kMaxNoteCharacters));
    }
  }
  return request;
}

ArgSpec label_arg() { return {"label", ArgType::String, true, {}}; }

}  // namespace

std::vector<Command> compare_commands() {
  using enum Caller;
  return {
      {"open_compare_window", {Dashboard}, {{"tools", ArgType::Array, true, {}}, {"widths", ArgType::Array, false, {}},
                                   {"leftOut", ArgType::Array, false, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto request = request_of(args);
         if (!request) return fail(request.error());
         auto chrome = chrome_of(context);
         auto open = [&](const std::string& label) { return context.app.windows.window_exists(label); };
         auto opened = windows::open_compare_window(chrome, context.app.app_data_dir, *request, open);
         if (!opened) return fail(opened.error());
         tell_layout(context.app, windows::kCompareLabel);
         return OrderedJson{{"leftOut", opened->left_out}};
       }},
      {"compare_panes", {TopBar}, {},
       [](const CommandContext& context, const Args&) {
         auto chrome = chrome_of(context);
         return chrome::compare_panes(chrome, context.window_label);
       }},
      {"compare_pane_focus", {TopBar}, {label_arg()},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         return null_or(chrome::focus_pane(chrome, context.window_label, args.string("label")));
       }},
      {"compare_divider_drag", {TopBar}, {{"divider", ArgType::Number, true, {}}, {"dx", ArgType::Number, true, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         const double divider = args.get("divider").get<double>();
         const double dx = args.get("dx").get<double>();
         if (!(divider >= 0 && divider < 8) || !(std::fabs(dx) < 100000)) return fail("no such divider");
         auto chrome = chrome_of(context);
         auto status = chrome::drag_divider(chrome, context.window_label, static_cast<std::size_t>(divider),
                                            static_cast<int>(std::lround(dx)));
         if (status) tell_layout(context.app, context.window_label);
         return null_or(status);
       }},
      {"compare_pane_close", {TopBar}, {label_arg()},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         auto status = windows::close_pane(chrome, context.window_label, args.string("label"));
         if (status) tell_layout(context.app, context.window_label);
         return null_or(status);
       }},
      {"compare_send", {TopBar}, {{"prompt", ArgType::String, true, {}}, {"sendAtOnce", ArgType::Boolean, false, {}}},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         const bool send = args.has("sendAtOnce") && args.get("sendAtOnce").get<bool>();
         return null_or(windows::send_to_panes(chrome, context.window_label, args.string("prompt"), send));
       }},
      {"compare_pane_own_window", {TopBar}, {label_arg()},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         auto status = windows::pane_to_own_window(chrome, context.app.app_data_dir, context.window_label,
                                                   args.string("label"));
         tell_layout(context.app, context.window_label);
         return null_or(status);
       }},
  };
}

}  // namespace talvio::shell
