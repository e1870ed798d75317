#include "windows/notify_choices.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "windows/keep_awake.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

using nlohmann::json;

json parse_state(const std::string& state_text) {
  auto state = json::parse(state_text, nullptr, /*allow_exceptions=*/false);
  return state.is_object() ? state : json::object();
}

// scheme://host[:port], lower-cased; "" when the address has none.
std::string origin_of(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  const auto host_end = address.find_first_of("/?#", scheme_end + 3);
  return text::ascii_lowercase(address.substr(0, host_end));
}

// The person's own link for the page's origin, null when none.
const json* own_link_for(const json& value, const std::string& origin, int depth = 0) {
  if (depth > 8 || !value.is_structured()) return nullptr;
  if (value.is_object()) {
    auto type = value.find("type");
    auto id = value.find("id");
    auto url = value.find("url");
    if (type != value.end() && *type == "website" && id != value.end() && id->is_string() && url != value.end() &&
        url->is_string() && origin_of(url->get<std::string>()) == origin) {
      return &value;
    }
  }
  for (const auto& member : value) {
    if (const json* found = own_link_for(member, origin, depth + 1)) return found;
  }
  return nullptr;
}

const json* own_link_of_page(const json& state, const std::string& page_uri) {
  const std::string origin = origin_of(page_uri);
  auto layout = state.find("layout");
  if (origin.empty() || layout == state.end()) return nullptr;
  return own_link_for(*layout, origin);
}

bool choice(const json& state, const std::string& id, bool fallback) {
  auto list = state.find(kNotifyWhenDoneKey);
  if (list == state.end() || !list->is_object()) return fallback;
  auto member = list->find(id);
  return member != list->end() && member->is_boolean() ? member->get<bool>() : fallback;
}

}  // namespace

bool notify_when_done(const std::string& state_text, const std::string& window_label, const std::string& page_uri) {
  const json state = parse_state(state_text);
  if (sleeps_when_unseen(window_label)) return choice(state, window_label.substr(kToolLabelPrefix.size()), true);
  const json* link = own_link_of_page(state, page_uri);
  return link && choice(state, link->at("id").get<std::string>(), false);
}

std::string own_link_name(const std::string& state_text, const std::string& page_uri) {
  const json state = parse_state(state_text);
  const json* link = own_link_of_page(state, page_uri);
  if (!link) return "";
  auto name = link->find("name");
  return name != link->end() && name->is_string() ? name->get<std::string>() : "";
}

bool do_not_disturb(const std::string& state_text) {
  const json state = parse_state(state_text);
  auto value = state.find(kDoNotDisturbKey);
  return value != state.end() && value->is_boolean() && value->get<bool>();
}

}  // namespace talvio::windows
