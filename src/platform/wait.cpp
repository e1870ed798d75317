#include "platform/wait.h"

#include <future>
#include <memory>

namespace talvio::platform {

Result<nlohmann::json> evaluate_and_wait(WindowSystem& windows, const std::string& label,
                                         const std::string& body) {
  if (windows.on_main_thread()) return fail("cannot wait for a script on the main thread");
  auto answer = std::make_shared<std::promise<Result<nlohmann::json>>>();
  auto future = answer->get_future();
  windows.evaluate(label, body, [answer](Result<nlohmann::json> result) {
    answer->set_value(std::move(result));
  });
  return future.get();
}

}  // namespace talvio::platform
