#include "shell/chrome_commands.h"

#include <cmath>

#include "chrome/chrome.h"
#include "chrome/tab_commands.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "shell/config.h"

namespace talvio::shell {
namespace {

chrome::Chrome chrome_of(const CommandContext& context) {
  return {context.app.windows, chrome::process_chrome_state()};
}

Result<OrderedJson> null_or(const Status& status) {
  if (!status) return fail(status.error());
  return OrderedJson(nullptr);
}

ArgSpec string_arg(const char* name, bool required = true) { return {name, ArgType::String, required, {}}; }

}  // namespace

std::vector<Command> chrome_commands() {
  using enum Caller;
  return {
      {"open_browser", {Dashboard, Panel}, {string_arg("url")},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         return null_or(chrome::open_browser(chrome, args.string("url")));
       }},
      {"chrome_tabs", {TopBar}, {},
       [](const CommandContext& context, const Args&) {
         auto chrome = chrome_of(context);
         return chrome::chrome_tabs(chrome, context.window_label);
       }},
      {"chrome_tab_new", {TopBar}, {string_arg("kind"), string_arg("url", false)},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto chrome = chrome_of(context);
         auto label = chrome::chrome_tab_new(chrome, context.window_label, args.string("kind"),
                                             args.optional_string("url"));
         if (!label) return fail(label.error());
         return OrderedJson(*label);
       }},
      {"chrome_tab_activate", {TopBar}, {string_arg("label")},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         return null_or(chrome::chrome_tab_activate(chrome, context.window_label, args.string("label")));
       }},
      {"chrome_tab_close", {TopBar}, {string_arg("label")},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         return null_or(chrome::chrome_tab_close(chrome, context.window_label, args.string("label")));
       }},
      {"chrome_site_nav", {TopBar}, {string_arg("action"), string_arg("url", false)},
       [](const CommandContext& context, const Args& args) {
         auto chrome = chrome_of(context);
         return null_or(chrome::chrome_site_nav(chrome, context.window_label, args.string("action"),
                                                args.optional_string("url")));
       }},
      {"chrome_find", {TopBar}, {string_arg("action"), string_arg("text", false), {"caseSensitive", ArgType::Boolean, false, {}}},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto chrome = chrome_of(context);
         auto found = chrome::chrome_find(chrome, context.window_label, args.string("action"),
                                          args.optional_string("text").value_or(""),
                                          args.has("caseSensitive") && args.get("caseSensitive").get<bool>());
         if (!found) return fail(found.error());
         return OrderedJson{{"index", found->index}, {"matches", found->matches}};
       }},
      {"chrome_zoom", {TopBar}, {string_arg("action")},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto chrome = chrome_of(context);
         auto level = chrome::chrome_zoom(chrome, context.window_label, args.string("action"));
         if (!level) return fail(level.error());
         if (!*level) return OrderedJson(nullptr);
         return OrderedJson(static_cast<int>(std::lround(**level * 100)));
       }},
      // "Put to sleep now": one tab behind the one in front, or (no label) all of them.
      {"chrome_tab_sleep", {TopBar}, {string_arg("label", false)},
       [](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto chrome = chrome_of(context);
         auto label = args.optional_string("label");
         if (!label) return OrderedJson(chrome::put_other_tabs_to_sleep(chrome, context.window_label));
         if (auto status = chrome::put_tab_to_sleep(chrome, context.window_label, *label, chrome::SleepCause::Asked);
             !status) {
           return fail(status.error());
         }
         return OrderedJson::array({*label});
       }},
      {"chrome_home", {TopBar}, {},
       [](const CommandContext& context, const Args&) {
         auto chrome = chrome_of(context);
         return null_or(chrome::chrome_home(chrome, context.window_label, main_window_options(), main_view_options()));
       }},
  };
}

}  // namespace talvio::shell
