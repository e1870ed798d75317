// Whether a finished tab is told to the person: the dashboard stores the
// choices in the app state, read here as keep_awake reads `keepAwake`.
//
//   "notifyWhenDone": { "<id>": true | false, … }
//     <id> is a tool's id (its window is "tool-" + id; agents and games
//     included) or the id of one of the person's own links (a record
//     {"id", "url", "type": "website"} in the dashboard's rows, opening in
//     the browser window; a browser tab belongs to the own link whose
//     address has the same origin). A missing member means the default: on
//     for tools and agents, off for own links and other browser tabs.
//   "doNotDisturb": true | false
//     true keeps the marks but sends no notice and sets no urgency. Missing
//     means false.
//
// Old files without the keys, and text that is not such a state, give the
// defaults.
#pragma once

#include <string>
#include <string_view>

namespace talvio::windows {

inline constexpr std::string_view kNotifyWhenDoneKey = "notifyWhenDone";
inline constexpr std::string_view kDoNotDisturbKey = "doNotDisturb";

// Whether a finish in window `window_label`, on the page at `page_uri`, is told.
bool notify_when_done(const std::string& state_text, const std::string& window_label, const std::string& page_uri);
bool do_not_disturb(const std::string& state_text);
// The name of the own link a browser tab's page belongs to, "" when none.
std::string own_link_name(const std::string& state_text, const std::string& page_uri);

}  // namespace talvio::windows
