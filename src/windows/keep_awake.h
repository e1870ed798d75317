// The tools whose windows the person keeps awake: the dashboard stores them
// in the app state under `keepAwake`, an object whose members are tool ids
// with the value true. A file without the key keeps no tool awake.
#pragma once

#include <string>
#include <string_view>

namespace talvio::windows {

inline constexpr std::string_view kKeepAwakeKey = "keepAwake";

// Whether the window labelled `window_label` ("tool-" + id; game windows
// included) belongs to a tool kept awake in the app state `state_text`.
// Text that is not such a state keeps nothing awake.
bool kept_awake(const std::string& state_text, const std::string& window_label);

// Tool and game windows sleep when nobody sees them; the browser window's
// tabs sleep only when the person asks.
bool sleeps_when_unseen(const std::string& window_label);

}  // namespace talvio::windows
