// The script given to local pages at document start (window.__TALVIO__) and
// the scripts native code runs in them. Every value native code puts into a
// script goes through the JSON serialiser, never string concatenation.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/ordered_json.h"

namespace talvio::platform {

// Name of the engine's script message channel the page API posts to.
inline constexpr std::string_view kBridgeChannel = "talvio";

// Source of the page API: __TALVIO__.core.invoke / invoke / event.listen /
// window.* operations.
const std::string& page_api_script();

// JSON text that is safe to paste into a script as one expression: invalid
// UTF-8 is replaced instead of aborting.
std::string to_script_literal(const OrderedJson& value);

// Script delivering {event, payload} to the page's listeners.
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload);

// The text a reply carries back to the page: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}.
std::string reply_text(bool ok, const OrderedJson& value, std::string_view error);

}  // namespace talvio::platform
