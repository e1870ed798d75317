#include "shell/quick_prompt_commands.h"

#include "chrome/chrome.h"
#include "windows/composer_fill.h"
#include "windows/prompt_address.h"
#include "windows/quick_prompt.h"
#include "windows/tool_window.h"

namespace talvio::shell {
namespace {

// The tool a prompt goes to, as the quick prompt page names it.
struct PromptTarget {
  windows::ToolRequest tool;
  std::string prompt_address;  // the template; empty when the tool has none
};

PromptTarget target_of(const nlohmann::json& tool) {
  PromptTarget target{{tool.at("id").get<std::string>(), tool.at("name").get<std::string>(),
                       tool.at("url").get<std::string>()},
                      ""};
  if (auto found = tool.find("promptUrl"); found != tool.end() && found->is_string()) {
    target.prompt_address = found->get<std::string>();
  }
  return target;
}

std::string window_of(const windows::ToolRequest& tool) { return std::string(windows::kToolLabelPrefix) + tool.id; }

// The tool's own prompt address: a window already open loads it in its tab
// in front; otherwise the window opens on it.
Result<OrderedJson> open_prompt_address(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                                        windows::ToolRequest tool, const std::string& address) {
  const std::string label = window_of(tool);
  if (chrome.windows.window_exists(label)) {
    std::string active;
    if (auto entries = chrome.state.entries().lock()) {
      if (auto found = (*entries)->find(label); found != (*entries)->end()) active = found->second.active;
    }
    if (!active.empty()) {
      if (auto status = chrome.windows.navigate(active, platform::PageAddress::web(address)); !status) {
        return fail(status.error());
      }
      chrome::bring_to_front(chrome.windows, label);
      return OrderedJson{{"outcome", "address"}};
    }
  }
  tool.url = address;
  if (auto status = windows::open_tool_window(chrome, app_data_dir, tool); !status) return fail(status.error());
  return OrderedJson{{"outcome", "address"}};
}

Result<OrderedJson> send_prompt(const CommandContext& context, const Args& args) {
  PromptTarget target = target_of(args.get("tool"));
  const std::string prompt = args.string("prompt");
  const bool send_at_once = args.has("sendAtOnce") && args.get("sendAtOnce").get<bool>();
  if (auto status = windows::check_tool_id(target.tool.id); !status) return fail(status.error());
  windows::hide_quick_prompt(context.app.windows);
  // Not being able to save it costs only the order of the list next time.
  (void)windows::process_quick_prompt_state().remember_last_tool({target.tool.id, target.tool.name});
  chrome::Chrome chrome{context.app.windows, chrome::process_chrome_state()};
  if (!target.prompt_address.empty()) {
    if (auto address = windows::expand_prompt_address(target.prompt_address, prompt)) {
      return open_prompt_address(chrome, context.app.app_data_dir, target.tool, *address);
    }
    // A prompt too long for an address still goes in through the composer.
  }
  if (auto status = windows::open_tool_window(chrome, context.app.app_data_dir, target.tool); !status) {
    return fail(status.error());
  }
  auto outcome = windows::deliver_prompt(chrome, window_of(target.tool), prompt, send_at_once);
  if (!outcome) return fail(outcome.error());
  return OrderedJson{{"outcome", std::string(windows::outcome_name(*outcome))}};
}

OrderedJson opening(windows::QuickPromptState& state) {
  OrderedJson last = nullptr;
  if (auto tool = state.last_tool()) last = OrderedJson{{"id", tool->id}, {"name", tool->name}};
  return OrderedJson{{"text", state.take_opening_text()}, {"lastTool", std::move(last)}};
}

}  // namespace

std::vector<Command> quick_prompt_commands() {
  using enum Caller;
  const ArgSpec tool{"tool",
                     ArgType::Object,
                     true,
                     {{"id", ArgType::String, true, {}},
                      {"name", ArgType::String, true, {}},
                      {"url", ArgType::String, true, {}},
                      {"promptUrl", ArgType::String, false, {}}}};
  return {
      {"show_quick_prompt", {Dashboard}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         if (auto status = windows::show_quick_prompt(context.app.windows); !status) return fail(status.error());
         return OrderedJson(nullptr);
       }},
      {"read_quick_prompt", {QuickPrompt}, {},
       [](const CommandContext&, const Args&) -> Result<OrderedJson> {
         return opening(windows::process_quick_prompt_state());
       }},
      {"close_quick_prompt", {QuickPrompt}, {},
       [](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         windows::hide_quick_prompt(context.app.windows);
         return OrderedJson(nullptr);
       }},
      {"send_quick_prompt", {QuickPrompt},
       {tool, {"prompt", ArgType::String, true, {}}, {"sendAtOnce", ArgType::Boolean, false, {}}},
       send_prompt},
  };
}

}  // namespace talvio::shell
