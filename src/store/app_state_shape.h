// The one test the native side applies to app state text before storing it.
#pragma once

#include <string_view>

#include "common/result.h"

namespace talvio::store {

// Ok when `contents` is JSON whose top level is an object with a member
// "favorites" that is an object. Otherwise the refusal message for store_write.
// Checks without building the document, so large states stay cheap.
Status check_app_state_text(std::string_view contents);

}  // namespace talvio::store
