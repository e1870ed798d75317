// Pages opened by a page (sign-in pop-ups): a view of ours, related to the
// opener's so that window.opener and postMessage reach it, shown where the
// handler above puts it.
#include <cstdio>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

PopupRequest request_of(WebKitNavigationAction* action) {
  PopupRequest request;
  WebKitURIRequest* uri_request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = uri_request ? webkit_uri_request_get_uri(uri_request) : nullptr;
  request.url = uri ? uri : "";
  request.user_gesture = action && webkit_navigation_action_is_user_gesture(action);
  return request;
}

}  // namespace

GtkWidget* open_popup(ViewRecord& opener, WebKitNavigationAction* action) {
  auto& state = *opener.state;
  if (!state.find_window(opener.window_label)) return nullptr;
  std::optional<WebViewOptions> options = opener.options.on_popup(request_of(action));
  if (!options) return nullptr;
  // Found again: the handler may have opened the window it goes to.
  WindowRecord* window = state.find_window(options->popup_window.value_or(opener.window_label));
  if (!window) return nullptr;
  if (auto made = add_web_view_now(state, *window, *options, opener.view); !made) {
    std::fprintf(stderr, "talvio: pop-up view not made: %s\n", made.error().c_str());
    return nullptr;
  }
  return GTK_WIDGET(state.find_view(options->label)->view);
}

}  // namespace talvio::platform::gtk
