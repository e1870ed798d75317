// The dialogs a site's request brings up (permission questions, sign-in):
// owned by the asking view's window, yet not modal and not taking the
// window's shortcuts, and gone with the view or the window that asked; and
// who asks, named by origin.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr const char* kGoneWithTab = "talvio-gone-with-tab";

void owner_gone_cb(GtkWidget*, gpointer dialog) {
  g_object_set_data(G_OBJECT(dialog), kGoneWithTab, GINT_TO_POINTER(1));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void own_site_dialog(GtkWidget* dialog, ViewRecord& view) {
  WindowRecord* window = view.state->find_window(view.window_label);
  if (window) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), window->window);
    g_signal_connect_object(window->window, "destroy", G_CALLBACK(owner_gone_cb), dialog, GConnectFlags(0));
  }
  if (view.view) g_signal_connect_object(view.view, "destroy", G_CALLBACK(owner_gone_cb), dialog, GConnectFlags(0));
  pass_window_keys(dialog, *view.state, view.window_label);
}

std::string origin_text(WebKitSecurityOrigin* origin) {
  if (!origin) return {};
  char* text = webkit_security_origin_to_string(origin);
  std::string out = text ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return out;
}

bool gone_with_tab(GtkWidget* dialog) { return g_object_get_data(G_OBJECT(dialog), kGoneWithTab) != nullptr; }

}  // namespace talvio::platform::gtk
