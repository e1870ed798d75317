// From a page's bridge call to its reply: permission check, command lookup,
// argument decoding, the handler as a task on the worker pool.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window_system.h"
#include "shell/app_context.h"
#include "shell/commands.h"
#include "shell/permissions.h"
#include "shell/worker_pool.h"

namespace talvio::shell {

struct DispatchLimits {
  size_t max_args_bytes = 32u << 20;   // a whole app state fits many times over
  size_t max_in_flight_per_view = 64;  // calls of one page not yet answered
  size_t max_name_length = 100;
};

class Dispatcher {
 public:
  Dispatcher(AppContext& app, const PermissionTable& permissions, const CommandTable& commands,
             WorkerPool& pool, DispatchLimits limits = {});

  // Called on the main thread for every bridge call; `reply` is called
  // exactly once, from whichever thread finishes the call.
  void handle(const platform::BridgeCall& call, platform::BridgeReply reply);

  // The handler to give the window system.
  platform::BridgeHandler bridge_handler();

 private:
  platform::BridgeOutcome run_command(const Command& command, const platform::BridgeCall& call);
  void start_async_command(const Command& command, const platform::BridgeCall& call,
                           std::shared_ptr<platform::BridgeReply> reply);
  platform::BridgeOutcome run_window_operation(const platform::BridgeCall& call);
  bool enter_view(const std::string& view);
  void leave_view(const std::string& view);

  AppContext& app_;
  const PermissionTable& permissions_;
  const CommandTable& commands_;
  WorkerPool& pool_;
  DispatchLimits limits_;
  std::mutex in_flight_mutex_;
  std::map<std::string, size_t> in_flight_;
};

}  // namespace talvio::shell
