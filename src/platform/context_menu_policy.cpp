#include "platform/context_menu_policy.h"

#include <algorithm>
#include <array>

namespace talvio::platform {
namespace {

// Text editing and spelling: every page with a text field needs them.
constexpr std::array<std::string_view, 20> kEditing = {
    "COPY",           "CUT",          "PASTE",           "PASTE_AS_PLAIN_TEXT", "DELETE",
    "SELECT_ALL",     "INPUT_METHODS", "UNICODE",        "INSERT_EMOJI",        "SPELLING_GUESS",
    "NO_GUESSES_FOUND", "IGNORE_SPELLING", "LEARN_SPELLING", "IGNORE_GRAMMAR",  "NO_ACTION",
    "FONT_MENU",      "BOLD",         "ITALIC",          "UNDERLINE",           "OUTLINE",
};

// What else a website's menu may offer: copying addresses and images, the
// tab's own history, and the controls of the medium under the pointer.
constexpr std::array<std::string_view, 15> kSiteOnly = {
    "COPY_LINK_TO_CLIPBOARD",  "COPY_IMAGE_TO_CLIPBOARD",   "COPY_IMAGE_URL_TO_CLIPBOARD",
    "COPY_VIDEO_LINK_TO_CLIPBOARD", "COPY_AUDIO_LINK_TO_CLIPBOARD", "GO_BACK",
    "GO_FORWARD",              "STOP",                      "RELOAD",
    "TOGGLE_MEDIA_CONTROLS",   "TOGGLE_MEDIA_LOOP",         "ENTER_VIDEO_FULLSCREEN",
    "MEDIA_PLAY",              "MEDIA_PAUSE",               "MEDIA_MUTE",
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view action) {
  return std::find(list.begin(), list.end(), action) != list.end();
}

}  // namespace

bool keep_context_menu_entry(std::string_view action, bool site_view) {
  if (listed(kEditing, action)) return true;
  return site_view && listed(kSiteOnly, action);
}

}  // namespace talvio::platform
