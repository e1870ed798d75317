// Telling the pages that hold a copy of the app state what happened to the
// file behind their backs: a kept-aside file or a failed backup (dashboards
// show it in their banner), and a replaced state (every such page reloads).
//
// Events:
//   "store-notice"   to dashboards: { "brokenKept": file name } or
//                    { "backupProblem": text }
//   "store-replaced" to dashboards and the panel: { "reason": "restore" | "import" }
#pragma once

#include <string>

#include "shell/app_context.h"
#include "store/state_store.h"

namespace talvio::shell {

inline constexpr const char* kStoreNoticeEvent = "store-notice";
inline constexpr const char* kStoreReplacedEvent = "store-replaced";

// Emits a "store-notice" for each thing the write report holds.
void announce_write(AppContext& app, const store::WriteReport& report);
void announce_replaced(AppContext& app, const std::string& reason);

}  // namespace talvio::shell
