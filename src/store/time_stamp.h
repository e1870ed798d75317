// The UTC time written into the names of kept copies of the state file:
// "20250501T123005.123Z" (ISO 8601 basic form, milliseconds). Names sort in
// time order, and hold no character that a file system refuses.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvio::store {

using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;
using Clock = std::function<TimePoint()>;

TimePoint system_now();

std::string utc_stamp(TimePoint time);
// Only the exact form above; nullopt for anything else.
std::optional<TimePoint> parse_utc_stamp(std::string_view text);

}  // namespace talvio::store
