// A site that asks for HTTP authentication gets a small native dialog owned
// by its window, naming who asks by scheme, host and port; the text and
// whether to ask at all are decided above this layer (the realm a site names
// is never shown: it could claim to be anyone). Cancel gives the tab the
// site's own refusal, so a site that never accepts cannot keep the person in
// a loop, and one cancelled too often is refused without asking.
#include <string>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr const char* kSignInTitle = "Sign in";

struct AuthDialog {
  GtkWindowSystem::State* state;
  WebKitAuthenticationRequest* request;
  SiteSignInRequest asked;
  GtkWidget* dialog = nullptr;
  GtkWidget* user = nullptr;
  GtkWidget* password = nullptr;
  gulong cancelled_id = 0;
  bool answered = false;
};

SiteSignInRequest sign_in_request_of(const ViewRecord& record, WebKitAuthenticationRequest* request) {
  SiteSignInRequest asked;
  asked.origin = origin_text(webkit_authentication_request_get_security_origin(request));
  asked.profile_folder = record.options.profile_folder.value_or(record.state->options.default_profile_folder);
  asked.retry = webkit_authentication_request_is_retry(request);
  asked.proxy = webkit_authentication_request_is_for_proxy(request);
  return asked;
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
  if (auth->state->sign_in_hooks.answered) auth->state->sign_in_hooks.answered(auth->asked, sign_in);
}

void response_cb(GtkDialog* dialog, gint response, gpointer data) {
  answer(static_cast<AuthDialog*>(data), response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closed with its tab or window: the load goes too, and the person gave no
// answer. Closed any other way: the same as Cancel.
void destroyed_cb(GtkWidget* dialog, gpointer data) {
  auto* auth = static_cast<AuthDialog*>(data);
  if (gone_with_tab(dialog) && !auth->answered) {
    auth->answered = true;
    g_signal_handler_disconnect(auth->request, auth->cancelled_id);
    webkit_authentication_request_cancel(auth->request);
  }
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

void build_dialog(AuthDialog* auth, const SignInDialogText& text) {
  auth->dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                        text.message.c_str());
  if (!text.detail.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(auth->dialog), "%s", text.detail.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(auth->dialog), kSignInTitle);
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
}

gboolean authenticate_cb(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  const SignInHooks& hooks = record->state->sign_in_hooks;
  SiteSignInRequest asked = sign_in_request_of(*record, request);
  std::optional<SignInDialogText> text = hooks.ask ? hooks.ask(asked) : std::nullopt;
  if (!text) {
    webkit_authentication_request_authenticate(request, nullptr);  // the site's refusal, unasked
    return TRUE;
  }
  auto* auth = new AuthDialog{record->state, WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request)), std::move(asked)};
  build_dialog(auth, *text);
  own_site_dialog(auth->dialog, *record);
  g_signal_connect(auth->dialog, "response", G_CALLBACK(response_cb), auth);
  g_signal_connect(auth->dialog, "destroy", G_CALLBACK(destroyed_cb), auth);
  auth->cancelled_id = g_signal_connect(request, "cancelled", G_CALLBACK(request_cancelled_cb), auth);
  gtk_widget_show_all(auth->dialog);
  gtk_widget_grab_focus(auth->user);
  return TRUE;
}

void add_label_texts(GtkWidget* widget, std::vector<std::string>& texts);

void add_label_texts_cb(GtkWidget* widget, gpointer data) {
  add_label_texts(widget, *static_cast<std::vector<std::string>*>(data));
}

void add_label_texts(GtkWidget* widget, std::vector<std::string>& texts) {
  if (!gtk_widget_get_visible(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    const char* text = gtk_label_get_text(GTK_LABEL(widget));
    if (text && *text) texts.emplace_back(text);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), add_label_texts_cb, &texts);
}

}  // namespace

void connect_http_auth(ViewRecord& record) {
  g_signal_connect(record.view, "authenticate", G_CALLBACK(authenticate_cb), &record);
}

void GtkWindowSystem::set_sign_in_hooks(SignInHooks hooks) {
  on_main<bool>([&] {
    state_->sign_in_hooks = std::move(hooks);
    return true;
  });
}

std::vector<std::vector<std::string>> GtkWindowSystem::sign_in_dialog_texts() {
  return on_main<std::vector<std::vector<std::string>>>([] {
    std::vector<std::vector<std::string>> dialogs;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      const char* title = gtk_window_get_title(window);
      if (!GTK_IS_MESSAGE_DIALOG(window) || !title || std::string(title) != kSignInTitle) continue;
      std::vector<std::string> texts;
      add_label_texts(GTK_WIDGET(window), texts);
      if (!texts.empty()) dialogs.push_back(std::move(texts));
    }
    g_list_free(toplevels);
    return dialogs;
  });
}

}  // namespace talvio::platform::gtk
