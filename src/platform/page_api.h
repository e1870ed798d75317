// The script given to local pages at document start (window.__TALVIO__) and
// the scripts native code runs in them. Every value native code puts into a
// script goes through the JSON serialiser, never string concatenation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ordered_json.h"

namespace talvio::platform {

// Name of the engine's script message channel the page API posts to.
inline constexpr std::string_view kBridgeChannel = "talvio";

// Source of the page API: __TALVIO__.core.invoke / invoke / event.listen /
// window.* operations.
const std::string& page_api_script();

// What the program already knows that a page will ask first: the answer of
// a command (called without arguments), and events to pass on after it.
struct AnswerAhead {
  std::string command;
  bool ok = true;
  OrderedJson value;
  std::string error;
};
struct EventAhead {
  std::string name;
  OrderedJson payload;
};

// A document-start script, run before the page API, that hands these to it:
// the page's first call of each command is answered at once, without a round
// trip, and the events follow once that answer is taken.
std::string answers_ahead_script(const std::vector<AnswerAhead>& answers, const std::vector<EventAhead>& events);

// JSON text that is safe to paste into a script as one expression: invalid
// UTF-8 is replaced instead of aborting.
std::string to_script_literal(const OrderedJson& value);

// Script delivering {event, payload} to the page's listeners.
std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload);

// The text a reply carries back to the page: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}.
std::string reply_text(bool ok, const OrderedJson& value, std::string_view error);

}  // namespace talvio::platform
