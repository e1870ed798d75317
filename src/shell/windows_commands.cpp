#include "shell/windows_commands.h"

#include "chrome/activity_watch.h"
#include "chrome/chrome.h"
#include "chrome/tab_sleep.h"
#include "windows/game_window.h"
#include "windows/tool_window.h"
#include "windows/window_list.h"

namespace talvio::shell {

std::vector<Command> windows_commands() {
  using enum Caller;
  const std::vector<ArgSpec> open_request_members{{"id", ArgType::String, true, {}},
                                                  {"name", ArgType::String, true, {}},
                                                  {"url", ArgType::String, true, {}}};
  std::vector<ArgSpec> tool_members = open_request_members;
  tool_members.push_back({"marker", ArgType::String, false, {}});
  const ArgSpec tool{"tool", ArgType::Object, true, tool_members};
  const ArgSpec game{"game", ArgType::Object, true, open_request_members};
  return {
      {"open_tool_window", {Dashboard}, {tool},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         const auto& request = args.get("tool");
         windows::ToolRequest tool{request.at("id").get<std::string>(), request.at("name").get<std::string>(),
                                   request.at("url").get<std::string>(), request.value("marker", std::string())};
         chrome::Chrome chrome{context.app.windows, chrome::process_chrome_state()};
         if (auto status = windows::open_tool_window(chrome, context.app.app_data_dir, tool); !status) {
           return fail(status.error());
         }
         return OrderedJson(nullptr);
       }},
      {"open_game_window", {Dashboard}, {game},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         const auto& request = args.get("game");
         windows::GameRequest game{request.at("id").get<std::string>(), request.at("name").get<std::string>(),
                                   request.at("url").get<std::string>()};
         chrome::Chrome chrome{context.app.windows, chrome::process_chrome_state()};
         if (auto status = windows::open_game_window(chrome, context.app.app_data_dir, game); !status) {
           return fail(status.error());
         }
         return OrderedJson(nullptr);
       }},
      // The tool account's marker on the calling top bar's window; null when none.
      {"chrome_window_marker", {TopBar}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         const std::string marker = windows::account_marker_of(chrome::process_chrome_state(), context.window_label);
         return marker.empty() ? OrderedJson(nullptr) : OrderedJson(marker);
       }},
      // A tool window's top bar asks the dashboard to add another account of its tool.
      {"chrome_add_account", {TopBar}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         auto id = windows::tool_id_of_window(context.window_label);
         if (!id) return fail(id.error());
         if (auto status = context.app.windows.emit_event("main", "add-another-account", {{"id", *id}}); !status) {
           return fail("The dashboard is not open: " + status.error());
         }
         return OrderedJson(nullptr);
       }},
      {"list_open_windows", {Dashboard, Panel}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         auto asleep = [](const std::string& label) {
           return chrome::window_asleep(chrome::process_chrome_state(), label);
         };
         auto activity = [](const std::string& label) {
           return std::string(chrome::activity_name(chrome::window_activity(chrome::process_chrome_state(), label)));
         };
         auto front_title = [](const std::string& label) {
           return chrome::front_site_title(chrome::process_chrome_state(), label);
         };
         auto entries =
             windows::list_open_windows(context.app.windows, context.window_label, asleep, activity, front_title);
         for (auto& entry : entries) entry.marker = windows::account_marker_of(chrome::process_chrome_state(), entry.label);
         return windows::to_json(entries);
       }},
      {"focus_window", {Dashboard, Panel}, {{"label", ArgType::String, true, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         if (auto status = windows::focus_window(context.app.windows, args.string("label")); !status) {
           return fail(status.error());
         }
         return OrderedJson(nullptr);
       }},
  };
}

}  // namespace talvio::shell
