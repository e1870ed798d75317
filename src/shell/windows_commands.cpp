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
  const ArgSpec tool{"tool", ArgType::Object, true, open_request_members};
  const ArgSpec game{"game", ArgType::Object, true, open_request_members};
  return {
      {"open_tool_window", {Dashboard}, {tool},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         const auto& request = args.get("tool");
         windows::ToolRequest tool{request.at("id").get<std::string>(), request.at("name").get<std::string>(),
                                   request.at("url").get<std::string>()};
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
         return windows::to_json(
             windows::list_open_windows(context.app.windows, context.window_label, asleep, activity, front_title));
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
