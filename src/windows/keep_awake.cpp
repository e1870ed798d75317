#include "windows/keep_awake.h"

#include <nlohmann/json.hpp>

#include "windows/compare_window.h"
#include "windows/tool_window.h"

namespace talvio::windows {

namespace {

bool is_tool_window(const std::string& window_label) {
  return window_label.size() > kToolLabelPrefix.size() && window_label.starts_with(kToolLabelPrefix);
}

}  // namespace

bool kept_awake(const std::string& state_text, const std::string& window_label) {
  // Keep awake is a tool's choice; a compare window's panes sleep as it does.
  if (!is_tool_window(window_label)) return false;
  const std::string id = window_label.substr(kToolLabelPrefix.size());
  const auto state = nlohmann::json::parse(state_text, nullptr, /*allow_exceptions=*/false);
  if (!state.is_object()) return false;
  auto list = state.find(kKeepAwakeKey);
  if (list == state.end() || !list->is_object()) return false;
  auto tool = list->find(id);
  return tool != list->end() && tool->is_boolean() && tool->get<bool>();
}

bool sleeps_when_unseen(const std::string& window_label) {
  return is_tool_window(window_label) || window_label == kCompareLabel;
}

}  // namespace talvio::windows
