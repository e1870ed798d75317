#include "shell/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>

namespace talvio::shell {
namespace {

using platform::BridgeCall;
using platform::BridgeOutcome;
using platform::BridgeReply;

// Names come from pages: keep replies that repeat them short.
std::string shown_name(const std::string& name, size_t max_length) {
  if (name.size() <= max_length) return name;
  return name.substr(0, max_length) + "...";
}

BridgeOutcome from_status(const Status& status, OrderedJson value = nullptr) {
  if (!status) return BridgeOutcome::failure(status.error());
  return BridgeOutcome::success(std::move(value));
}

}  // namespace

Dispatcher::Dispatcher(AppContext& app, const PermissionTable& permissions, const CommandTable& commands,
                       WorkerPool& pool, DispatchLimits limits)
    : app_(app), permissions_(permissions), commands_(commands), pool_(pool), limits_(limits) {}

platform::BridgeHandler Dispatcher::bridge_handler() {
  return [this](const BridgeCall& call, BridgeReply reply) { handle(call, std::move(reply)); };
}

void Dispatcher::handle(const BridgeCall& call, BridgeReply reply) {
  const bool is_window_op = call.kind == BridgeCall::Kind::WindowOperation;
  const std::string name = shown_name(call.name, limits_.max_name_length);
  const std::string operation = is_window_op ? std::string(kWindowOperationPrefix) + name : name;

  CallSite site{call.view_label, call.window_label, call.page_uri, call.navigation_pending};
  switch (call.name.size() > limits_.max_name_length ? Decision::Unknown
                                                     : permissions_.check(operation, site)) {
    case Decision::Refused: return reply(BridgeOutcome::failure(refusal_message(operation)));
    case Decision::Unknown: return reply(BridgeOutcome::failure(unknown_command_message(operation)));
    case Decision::Allowed: break;
  }

  const Command* command = nullptr;
  if (!is_window_op) {
    command = commands_.find(call.name);
    if (!command) return reply(BridgeOutcome::failure(unknown_command_message(operation)));
  }
  if (call.args_json.size() > limits_.max_args_bytes) {
    return reply(BridgeOutcome::failure(name + ": arguments too large"));
  }
  if (!enter_view(call.view_label)) {
    return reply(BridgeOutcome::failure(name + ": too many calls in progress"));
  }
  auto shared_reply = std::make_shared<BridgeReply>(std::move(reply));
  auto task = [this, command, call, shared_reply] {
    if (command && command->async_handler) return start_async_command(*command, call, shared_reply);
    BridgeOutcome outcome = command ? run_command(*command, call) : run_window_operation(call);
    leave_view(call.view_label);
    (*shared_reply)(std::move(outcome));
  };
  if (!pool_.submit(task)) {
    leave_view(call.view_label);
    (*shared_reply)(BridgeOutcome::failure(name + ": too many calls in progress"));
  }
}

BridgeOutcome Dispatcher::run_command(const Command& command, const BridgeCall& call) {
  auto args = decode_args(command, call.args_json);
  if (!args) return BridgeOutcome::failure(args.error());
  CommandContext context{app_, call.window_label, call.view_label};
  try {
    auto result = command.handler(context, *args);
    if (!result) return BridgeOutcome::failure(result.error());
    return BridgeOutcome::success(std::move(result).value());
  } catch (const std::exception& e) {
    return BridgeOutcome::failure(command.name + ": " + e.what());
  } catch (...) {
    return BridgeOutcome::failure(command.name + ": failed");
  }
}

void Dispatcher::start_async_command(const Command& command, const BridgeCall& call,
                                     std::shared_ptr<BridgeReply> reply) {
  // The call counts as in progress for its page until the answer comes.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto finish = [this, view = call.view_label, reply, answered](BridgeOutcome outcome) {
    if (answered->exchange(true)) return;
    leave_view(view);
    (*reply)(std::move(outcome));
  };
  auto args = decode_args(command, call.args_json);
  if (!args) return finish(BridgeOutcome::failure(args.error()));
  CommandContext context{app_, call.window_label, call.view_label};
  try {
    command.async_handler(context, *args, [finish](Result<OrderedJson> result) {
      finish(result ? BridgeOutcome::success(std::move(result).value()) : BridgeOutcome::failure(result.error()));
    });
  } catch (const std::exception& e) {
    finish(BridgeOutcome::failure(command.name + ": " + e.what()));
  } catch (...) {
    finish(BridgeOutcome::failure(command.name + ": failed"));
  }
}

BridgeOutcome Dispatcher::run_window_operation(const BridgeCall& call) {
  auto& windows = app_.windows;
  const std::string& window = call.window_label;
  if (call.name == "minimize") return from_status(windows.minimize_window(window));
  if (call.name == "toggle_maximize") return from_status(windows.toggle_maximize(window));
  if (call.name == "close") return from_status(windows.close_window(window));
  if (call.name == "start_dragging") return from_status(windows.start_dragging(window));
  if (call.name == "is_maximized") {
    auto maximized = windows.is_maximized(window);
    if (!maximized) return BridgeOutcome::failure(maximized.error());
    return BridgeOutcome::success(*maximized);
  }
  return BridgeOutcome::failure(unknown_command_message(std::string(kWindowOperationPrefix) + call.name));
}

bool Dispatcher::enter_view(const std::string& view) {
  std::lock_guard<std::mutex> lock(in_flight_mutex_);
  size_t& count = in_flight_[view];
  if (count >= limits_.max_in_flight_per_view) return false;
  ++count;
  return true;
}

void Dispatcher::leave_view(const std::string& view) {
  std::lock_guard<std::mutex> lock(in_flight_mutex_);
  auto it = in_flight_.find(view);
  if (it == in_flight_.end()) return;
  if (--it->second == 0) in_flight_.erase(it);
}

}  // namespace talvio::shell
