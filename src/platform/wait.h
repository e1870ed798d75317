// Waiting for the answer of an asynchronous window-system operation from a
// worker thread.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"

namespace talvio::platform {

// Runs `body` in the page of web view `label` and waits for its JSON result,
// at most `limit`: a script whose page navigates away never answers, and the
// caller must not wait for it forever. Refused on the main thread, whose loop
// must run for the answer to arrive.
Result<nlohmann::json> evaluate_and_wait(WindowSystem& windows, const std::string& label,
                                         const std::string& body,
                                         std::chrono::milliseconds limit = std::chrono::seconds(10));

// The same for WindowSystem::evaluate_isolated.
Result<nlohmann::json> evaluate_isolated_and_wait(WindowSystem& windows, const std::string& label,
                                                  const std::string& world, const std::string& body,
                                                  const nlohmann::json& arguments,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace talvio::platform
