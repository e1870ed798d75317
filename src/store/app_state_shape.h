// The one test the native side applies to app state text before storing it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvio::store {

// Why `contents` is not app state, in words that follow "it ": "is not valid
// JSON (<the reader's description>)" or "has no \"favorites\" object";
// nothing when it is.
std::optional<std::string> app_state_fault(std::string_view contents);

// Ok when `contents` is JSON whose top level is an object with a member
// "favorites" that is an object. Otherwise the refusal message for store_write.
// Checks without building the document, so large states stay cheap.
Status check_app_state_text(std::string_view contents);

}  // namespace talvio::store
