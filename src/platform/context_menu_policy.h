// Which of the engine's context-menu entries a page's menu keeps. Plain
// names stand for the engine's actions, so the choice is tested without it.
#pragma once

#include <string_view>

namespace talvio::platform {

// `action` is the engine's action name without its prefix ("COPY_LINK_TO_CLIPBOARD").
// Site views keep editing, spelling, copying and media entries, and the
// page's own history; they lose every entry that opens an address outside
// the tab machinery (a new window, a frame, an image or a medium of its own)
// or downloads one unchecked. Local pages keep only editing and spelling.
bool keep_context_menu_entry(std::string_view action, bool site_view);

}  // namespace talvio::platform
