#include "shell/windows_commands.h"

#include "windows/tool_window.h"
#include "windows/window_list.h"

namespace talvio::shell {

std::vector<Command> windows_commands() {
  const ArgSpec tool{"tool",
                     ArgType::Object,
                     true,
                     {{"id", ArgType::String, true, {}},
                      {"name", ArgType::String, true, {}},
                      {"url", ArgType::String, true, {}}}};
  return {
      {"open_tool_window", {tool},
       [](const CommandContext& context, const Args& args) -> Result<nlohmann::json> {
         const auto& request = args.get("tool");
         windows::ToolRequest tool{request.at("id").get<std::string>(), request.at("name").get<std::string>(),
                                   request.at("url").get<std::string>()};
         chrome::Chrome chrome{context.app.windows, chrome::process_chrome_state()};
         if (auto status = windows::open_tool_window(chrome, context.app.app_data_dir, tool); !status) {
           return fail(status.error());
         }
         return nlohmann::json(nullptr);
       }},
      {"list_open_windows", {},
       [](const CommandContext& context, const Args&) -> Result<nlohmann::json> {
         return windows::to_json(windows::list_open_windows(context.app.windows, context.window_label));
       }},
      {"focus_window", {{"label", ArgType::String, true, {}}},
       [](const CommandContext& context, const Args& args) -> Result<nlohmann::json> {
         if (auto status = windows::focus_window(context.app.windows, args.string("label")); !status) {
           return fail(status.error());
         }
         return nlohmann::json(nullptr);
       }},
  };
}

}  // namespace talvio::shell
