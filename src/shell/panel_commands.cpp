#include "shell/panel_commands.h"

#include "panel/panel.h"

namespace talvio::shell {

std::vector<Command> panel_commands() {
  using enum Caller;
  return {
      {"open_panel", {Dashboard, TopBar}, {{"kind", ArgType::String, true, {}}, {"anchor", ArgType::String, true, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         panel::Panel panel{context.app.windows, panel::process_panel_state()};
         if (auto status = panel::open_panel(panel, context.window_label, args.string("kind"), args.string("anchor"));
             !status) {
           return fail(status.error());
         }
         return OrderedJson(nullptr);
       }},
      {"close_panel", {Panel}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         panel::close_panel({context.app.windows, panel::process_panel_state()});
         return OrderedJson(nullptr);
       }},
  };
}

}  // namespace talvio::shell
