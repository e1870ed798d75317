#include "shell/commands.h"

namespace talvio::shell {
namespace {

const nlohmann::json kAbsent = nullptr;

bool has_type(const nlohmann::json& value, ArgType type) {
  switch (type) {
    case ArgType::String: return value.is_string();
    case ArgType::Number: return value.is_number();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Object: return value.is_object();
    case ArgType::Array: return value.is_array();
    case ArgType::Any: return true;
  }
  return false;
}

std::string_view json_type_name(const nlohmann::json& value) {
  if (value.is_number()) return "number";
  return value.type_name();  // null, boolean, string, array, object
}

// Checks `specs` against the members of `object`; copies the declared,
// present ones into `out`. `prefix` names the enclosing argument.
Status check_members(const Command& command, const std::vector<ArgSpec>& specs,
                     const nlohmann::json& object, const std::string& prefix, nlohmann::json& out) {
  for (const auto& wanted : specs) {
    const std::string name = prefix + wanted.name;
    auto it = object.find(wanted.name);
    bool absent = it == object.end() || (it->is_null() && !wanted.required);
    if (absent) {
      if (wanted.required) return fail(command.name + ": missing required argument '" + name + "'");
      continue;
    }
    if (!has_type(*it, wanted.type)) {
      return fail(command.name + ": argument '" + name + "' must be " +
                  std::string(wanted.type == ArgType::Object || wanted.type == ArgType::Array ? "an " : "a ") +
                  std::string(arg_type_name(wanted.type)) + ", not " + std::string(json_type_name(*it)));
    }
    if (wanted.type == ArgType::Object && !wanted.members.empty()) {
      nlohmann::json inner = nlohmann::json::object();
      if (auto status = check_members(command, wanted.members, *it, name + ".", inner); !status) return status;
      out[wanted.name] = std::move(inner);
    } else {
      out[wanted.name] = *it;
    }
  }
  return {};
}

}  // namespace

bool Args::has(std::string_view name) const { return values_.contains(name); }

const nlohmann::json& Args::get(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? kAbsent : *it;
}

std::string Args::string(std::string_view name) const {
  const auto& value = get(name);
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<std::string> Args::optional_string(std::string_view name) const {
  const auto& value = get(name);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::string_view arg_type_name(ArgType type) {
  switch (type) {
    case ArgType::String: return "string";
    case ArgType::Number: return "number";
    case ArgType::Boolean: return "boolean";
    case ArgType::Object: return "object";
    case ArgType::Array: return "array";
    case ArgType::Any: return "value";
  }
  return "value";
}

Result<Args> decode_args(const Command& command, std::string_view args_json) {
  nlohmann::json parsed = nlohmann::json::object();
  if (!args_json.empty()) {
    parsed = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return fail(command.name + ": arguments are not valid JSON");
  }
  if (parsed.is_null()) parsed = nlohmann::json::object();
  if (!parsed.is_object()) {
    return fail(command.name + ": arguments must be an object, not " + std::string(json_type_name(parsed)));
  }
  nlohmann::json values = nlohmann::json::object();
  if (auto status = check_members(command, command.args, parsed, "", values); !status) return fail(status.error());
  return Args(std::move(values));
}

Status CommandTable::add(Command command) {
  if (commands_.count(command.name)) return fail("command '" + command.name + "' is already in the table");
  std::string name = command.name;
  commands_.emplace(std::move(name), std::move(command));
  return {};
}

const Command* CommandTable::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

}  // namespace talvio::shell
