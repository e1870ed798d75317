#include "platform/wait.h"

#include <future>
#include <functional>
#include <memory>

namespace talvio::platform {

namespace {

using Answer = std::function<void(Result<nlohmann::json>)>;

Result<nlohmann::json> wait_for_answer(WindowSystem& windows, const std::string& label,
                                       const std::function<void(Answer)>& start, std::chrono::milliseconds limit) {
  if (windows.on_main_thread()) return fail("cannot wait for a script on the main thread");
  auto answer = std::make_shared<std::promise<Result<nlohmann::json>>>();
  auto future = answer->get_future();
  start([answer](Result<nlohmann::json> result) { answer->set_value(std::move(result)); });
  if (future.wait_for(limit) != std::future_status::ready) {
    return fail("the page of '" + label + "' did not answer the script in time; it may have navigated away");
  }
  return future.get();
}

}  // namespace

Result<nlohmann::json> evaluate_and_wait(WindowSystem& windows, const std::string& label,
                                         const std::string& body, std::chrono::milliseconds limit) {
  return wait_for_answer(
      windows, label, [&](Answer done) { windows.evaluate(label, body, std::move(done)); }, limit);
}

Result<nlohmann::json> evaluate_isolated_and_wait(WindowSystem& windows, const std::string& label,
                                                  const std::string& world, const std::string& body,
                                                  const nlohmann::json& arguments, std::chrono::milliseconds limit) {
  return wait_for_answer(
      windows, label,
      [&](Answer done) { windows.evaluate_isolated(label, world, body, arguments, std::move(done)); }, limit);
}

}  // namespace talvio::platform
