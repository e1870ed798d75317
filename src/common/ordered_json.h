// JSON whose objects keep their members in the order they were added. Command
// results are built with it, so a page receives the members in the order the
// commands document them (a plain JSON object would sort them by name).
#pragma once

#include <nlohmann/json.hpp>

namespace talvio {

using OrderedJson = nlohmann::ordered_json;

}  // namespace talvio
