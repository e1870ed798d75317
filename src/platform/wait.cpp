#include "platform/wait.h"

#include <future>
#include <memory>

namespace talvio::platform {

Result<nlohmann::json> evaluate_and_wait(WindowSystem& windows, const std::string& label,
                                         const std::string& body, std::chrono::milliseconds limit) {
  if (windows.on_main_thread()) return fail("cannot wait for a script on the main thread");
  auto answer = std::make_shared<std::promise<Result<nlohmann::json>>>();
  auto future = answer->get_future();
  windows.evaluate(label, body, [answer](Result<nlohmann::json> result) {
    answer->set_value(std::move(result));
  });
  if (future.wait_for(limit) != std::future_status::ready) {
    return fail("the page of '" + label + "' did not answer the script in time; it may have navigated away");
  }
  return future.get();
}

}  // namespace talvio::platform
