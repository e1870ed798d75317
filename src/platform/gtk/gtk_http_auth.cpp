// A site that asks for HTTP authentication gets a small native dialog owned
// by its window, naming the site. Cancel gives the tab the site's own
// refusal, so a site that never accepts cannot keep the person in a loop.
#include <string>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

struct AuthDialog {
  WebKitAuthenticationRequest* request;
  GtkWidget* dialog = nullptr;
  GtkWidget* user = nullptr;
  GtkWidget* password = nullptr;
  gulong cancelled_id = 0;
  bool answered = false;
};

std::string site_of(WebKitAuthenticationRequest* request) {
  std::string site = webkit_authentication_request_get_host(request);
  const guint port = webkit_authentication_request_get_port(request);
  if (port != 0 && port != 80 && port != 443) site += ":" + std::to_string(port);
  return site;
}

std::string explanation(WebKitAuthenticationRequest* request) {
  std::string text;
  if (webkit_authentication_request_is_retry(request)) text += "The name or password was not accepted. ";
  if (webkit_authentication_request_is_for_proxy(request)) text += "The proxy asks for a name and password. ";
  const char* realm = webkit_authentication_request_get_realm(request);
  // The site's own words: shown as plain text, like everything else here.
  if (realm && *realm) text += std::string("The site says: \u201c") + realm + "\u201d";
  return text;
}

void answer(AuthDialog* auth, bool sign_in) {
  if (auth->answered) return;
  auth->answered = true;
  g_signal_handler_disconnect(auth->request, auth->cancelled_id);
  if (sign_in) {
    WebKitCredential* credential =
        webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(auth->user)), gtk_entry_get_text(GTK_ENTRY(auth->password)),
                              WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(auth->request, credential);
    webkit_credential_free(credential);
  } else {
    // On without a name: the page then shows the site's own refusal, as
    // browsers do, where cancelling would leave the last page standing.
    webkit_authentication_request_authenticate(auth->request, nullptr);
  }
}

void response_cb(GtkDialog* dialog, gint response, gpointer data) {
  answer(static_cast<AuthDialog*>(data), response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closed with its window, or by the window manager: the same as Cancel.
void destroyed_cb(GtkWidget*, gpointer data) {
  auto* auth = static_cast<AuthDialog*>(data);
  answer(auth, false);
  g_object_unref(auth->request);
  delete auth;
}

// The load that asked went away (the tab navigated or closed).
void request_cancelled_cb(WebKitAuthenticationRequest*, gpointer data) {
  auto* auth = static_cast<AuthDialog*>(data);
  auth->answered = true;
  g_signal_handler_disconnect(auth->request, auth->cancelled_id);
  gtk_widget_destroy(auth->dialog);
}

GtkWidget* labelled_entry(GtkWidget* grid, int row, const char* label, bool secret) {
  GtkWidget* caption = gtk_label_new(label);
  gtk_widget_set_halign(caption, GTK_ALIGN_END);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), !secret);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_widget_set_hexpand(entry, TRUE);
  gtk_grid_attach(GTK_GRID(grid), caption, 0, row, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
  return entry;
}

gboolean authenticate_cb(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  WindowRecord* window = record->state->find_window(record->window_label);
  auto* auth = new AuthDialog{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))};
  const std::string message = "Sign in to " + site_of(request);
  auth->dialog = gtk_message_dialog_new(window ? window->window : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
  const std::string detail = explanation(request);
  if (!detail.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(auth->dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(auth->dialog), "Sign in");
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
  auth->user = labelled_entry(grid, 0, "User name", false);
  auth->password = labelled_entry(grid, 1, "Password", true);
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(auth->dialog))), grid, FALSE,
                     FALSE, 6);
  gtk_dialog_add_button(GTK_DIALOG(auth->dialog), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(auth->dialog), "Sign in", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(auth->dialog), GTK_RESPONSE_ACCEPT);
  g_signal_connect(auth->dialog, "response", G_CALLBACK(response_cb), auth);
  g_signal_connect(auth->dialog, "destroy", G_CALLBACK(destroyed_cb), auth);
  auth->cancelled_id = g_signal_connect(request, "cancelled", G_CALLBACK(request_cancelled_cb), auth);
  gtk_widget_show_all(auth->dialog);
  gtk_widget_grab_focus(auth->user);
  return TRUE;
}

}  // namespace

void connect_http_auth(ViewRecord& record) {
  g_signal_connect(record.view, "authenticate", G_CALLBACK(authenticate_cb), &record);
}

}  // namespace talvio::platform::gtk
