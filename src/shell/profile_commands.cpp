#include "shell/profile_commands.h"

#include "chrome/chrome_state.h"
#include "windows/tool_profiles.h"

namespace talvio::shell {
namespace {

Result<OrderedJson> null_or_error(const Status& status) {
  if (!status) return fail(status.error());
  return OrderedJson(nullptr);
}

}  // namespace

std::vector<Command> profile_commands() {
  using enum Caller;
  const std::vector<ArgSpec> id{{"id", ArgType::String, true, {}}};
  return {
      // True when the folder was made; false when something of that name was there.
      {"make_copy_profile", {Dashboard}, id,
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto made = windows::make_copy_folder(context.app.app_data_dir, args.string("id"));
         if (!made) return fail(made.error());
         return OrderedJson(*made);
       }},
      {"delete_copy_profile", {Dashboard}, {id[0], {"closeWindow", ArgType::Boolean, false, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         const bool close = args.has("closeWindow") && args.get("closeWindow").get<bool>();
         return null_or_error(windows::delete_copy_folder(context.app.windows, context.app.app_data_dir,
                                                          args.string("id"), close));
       }},
      {"clear_tool_data", {Dashboard}, id,
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         return null_or_error(windows::clear_tool_data(chrome::process_chrome_state(), context.app.windows,
                                                       context.app.app_data_dir, args.string("id")));
       }},
      {"reset_tool_zoom", {Dashboard}, id,
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         chrome::Chrome chrome{context.app.windows, chrome::process_chrome_state()};
         return null_or_error(windows::reset_tool_zoom(chrome, context.app.app_data_dir, args.string("id")));
       }},
      {"tool_data_size", {Dashboard}, id,
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto bytes = windows::tool_data_size(context.app.app_data_dir, args.string("id"));
         if (!bytes) return fail(bytes.error());
         return OrderedJson(*bytes);
       }},
  };
}

}  // namespace talvio::shell
