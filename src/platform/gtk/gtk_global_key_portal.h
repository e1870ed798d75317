// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts).
// Main thread only.
#pragma once

#include <functional>

#include "platform/window_system.h"

namespace talvio::platform::gtk {

// Whether the session's portal has the GlobalShortcuts interface.
bool portal_offers_global_shortcuts();
// Asks the portal for the key; the answer comes later (a refusal is said on
// stderr). False when the session bus is out of reach.
bool hand_key_to_portal(const GlobalKey& key, std::function<void()> pressed);
void release_portal_key();

}  // namespace talvio::platform::gtk
