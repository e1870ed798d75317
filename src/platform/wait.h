// Waiting for the answer of an asynchronous window-system operation from a
// worker thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"

namespace talvio::platform {

// Runs `body` in the page of web view `label` and waits for its JSON result.
// Refused on the main thread, whose loop must run for the answer to arrive.
Result<nlohmann::json> evaluate_and_wait(WindowSystem& windows, const std::string& label,
                                         const std::string& body);

}  // namespace talvio::platform
