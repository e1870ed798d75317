#include "shell/dashboard_tools.h"

namespace talvio::shell {

void DashboardTools::set(std::vector<windows::ToolRequest> tools) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tools_ = std::move(tools);
  }
  given_.notify_all();
}

std::optional<std::vector<windows::ToolRequest>> DashboardTools::wait_for_list(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  given_.wait_for(lock, wait, [this] { return tools_.has_value(); });
  return tools_;
}

void DashboardTools::forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  tools_.reset();
}

DashboardTools& process_dashboard_tools() {
  static DashboardTools tools;
  return tools;
}

namespace {

Result<windows::ToolRequest> tool_of(const nlohmann::json& item) {
  auto text = [&item](const char* name) -> const nlohmann::json* {
    auto found = item.find(name);
    return found != item.end() && found->is_string() ? &*found : nullptr;
  };
  if (!item.is_object() || !text("id") || !text("name") || !text("url")) {
    return fail("set_dashboard_tools: each tool needs the strings id, name and url");
  }
  return windows::ToolRequest{item["id"].get<std::string>(), item["name"].get<std::string>(),
                              item["url"].get<std::string>()};
}

}  // namespace

std::vector<Command> dashboard_tools_commands() {
  using enum Caller;
  return {
      {"set_dashboard_tools", {Dashboard}, {{"tools", ArgType::Array, true, {}}},
       [](const CommandContext&, const Args& args) -> Result<OrderedJson> {
         const auto& list = args.get("tools");
         if (list.size() > kMaxDashboardTools) {
           return fail("set_dashboard_tools: more than " + std::to_string(kMaxDashboardTools) + " tools");
         }
         std::vector<windows::ToolRequest> tools;
         for (const auto& item : list) {
           auto tool = tool_of(item);
           if (!tool) return fail(tool.error());
           tools.push_back(std::move(*tool));
         }
         process_dashboard_tools().set(std::move(tools));
         return OrderedJson(nullptr);
       }},
  };
}

}  // namespace talvio::shell
