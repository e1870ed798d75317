// The one command table: each command's name, the pages allowed to call it,
// the arguments it takes (by name and JSON type) and its handler. Adding a
// command is one entry in one of the groups that command_table.cpp gathers:
// the permission table, and the list of calls the page tests allow each page
// (tests/ui/lib/allowed-calls.json, made by talvio_page_contract), follow from it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ordered_json.h"
#include "common/result.h"
#include "shell/app_context.h"
#include "shell/permissions.h"

namespace talvio::shell {

enum class ArgType { String, Number, Boolean, Object, Array, Any };

struct ArgSpec {
  std::string name;
  ArgType type = ArgType::String;
  bool required = true;
  std::vector<ArgSpec> members;  // for objects: members checked the same way
};

// Decoded arguments: every declared argument that is present has its type;
// optional arguments left out or null are absent.
class Args {
 public:
  Args() = default;
  explicit Args(nlohmann::json values) : values_(std::move(values)) {}

  bool has(std::string_view name) const;
  // The argument's value; null when absent.
  const nlohmann::json& get(std::string_view name) const;
  std::string string(std::string_view name) const;  // "" when absent
  std::optional<std::string> optional_string(std::string_view name) const;

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

// Results are built as OrderedJson: their members reach the page in the order given.
using Handler = std::function<Result<OrderedJson>(const CommandContext&, const Args&)>;
// For a command that waits on the person (a file dialog): it starts its work
// and returns; `done` is called exactly once, from any thread, with the
// answer. No worker is held meanwhile.
using Done = std::function<void(Result<OrderedJson>)>;
using AsyncHandler = std::function<void(const CommandContext&, const Args&, Done done)>;

struct Command {
  std::string name;
  std::vector<Caller> callers;  // the pages allowed to call it
  std::vector<ArgSpec> args;
  Handler handler = nullptr;  // one of the two
  AsyncHandler async_handler = nullptr;
};

// Parses and checks a call's arguments (JSON text; empty means none).
// Errors name the command and the argument.
Result<Args> decode_args(const Command& command, std::string_view args_json);

std::string_view arg_type_name(ArgType type);

class CommandTable {
 public:
  // Fails on a duplicate name.
  Status add(Command command);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace talvio::shell
