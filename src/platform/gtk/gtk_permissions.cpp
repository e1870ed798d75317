// Site permission requests: what a page asks for, and the native dialog
// that asks the person. Every text in the dialog is set as plain text.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

std::vector<std::string> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    std::vector<std::string> kinds;
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back("microphone");
    if (webkit_user_media_permission_is_for_display_device(media)) {
      kinds.push_back("screen");
    } else if (webkit_user_media_permission_is_for_video_device(media)) {
      kinds.push_back("camera");
    }
    return kinds.empty() ? std::vector<std::string>{""} : kinds;
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {"notifications"};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {"location"};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {"clipboard-read"};
  return {""};
}

}  // namespace

std::string origin_of_uri(const std::string& uri) {
  return uri.empty() ? std::string() : origin_text(webkit_security_origin_new_for_uri(uri.c_str()));
}

namespace {

struct PendingDecision {
  WebKitPermissionRequest* request;
  bool allow;
};

gboolean settle_cb(gpointer data) {
  auto* pending = static_cast<PendingDecision*>(data);
  if (pending->allow) {
    webkit_permission_request_allow(pending->request);
  } else {
    webkit_permission_request_deny(pending->request);
  }
  g_object_unref(pending->request);
  delete pending;
  return G_SOURCE_REMOVE;
}

gboolean permission_request_cb(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  auto& state = *record->state;
  if (record->local || !state.permission_handler) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  SitePermissionRequest info;
  info.kinds = kinds_of(request);
  // The page that asks is the one last committed, even when the engine's
  // address already names the next one.
  info.origin = origin_of_uri(record->committed_uri);
  info.view_label = record->label;
  info.page_leaving = record->navigation_pending;
  info.profile_folder = record->options.profile_folder.value_or(state.options.default_profile_folder);
  info.window_label = record->window_label;
  if (WindowRecord* window = state.find_window(record->window_label)) {
    const char* title = gtk_window_get_title(window->window);
    info.window_title = title ? title : "";
  }
  g_object_ref(request);
  // The answer may come from another thread; the engine is told on the main loop.
  state.permission_handler(info, [request](bool allow) {
    g_idle_add(settle_cb, new PendingDecision{request, allow});
  });
  return TRUE;
}

struct DialogState {
  PermissionDialogDone done;
  GtkWidget* remember = nullptr;
  bool answered = false;
};

// Deny, Allow, or closed by the person (a denial, nothing remembered).
void dialog_response_cb(GtkDialog* dialog, gint response, gpointer data) {
  auto* dialog_state = static_cast<DialogState*>(data);
  if (!dialog_state->answered) {
    dialog_state->answered = true;
    bool decided = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
    bool remember = decided && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog_state->remember));
    dialog_state->done(response == GTK_RESPONSE_ACCEPT, remember, false);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closed with its tab or window: denied, nothing remembered, no answer of the person's.
void dialog_destroyed_cb(GtkWidget* dialog, gpointer data) {
  auto* dialog_state = static_cast<DialogState*>(data);
  if (!dialog_state->answered) dialog_state->done(false, false, gone_with_tab(dialog));
  delete dialog_state;
}

GtkWidget* question_dialog(const std::string& title, const std::string& message, const std::string& detail,
                           const std::string& deny_label, bool offer_remember, DialogState* dialog_state) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), deny_label.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Allow", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  dialog_state->remember = gtk_check_button_new_with_label("Remember for this site");
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_pack_start(GTK_BOX(area), dialog_state->remember, FALSE, FALSE, 0);
  // A question answered once for good has no choice to offer.
  if (!offer_remember) gtk_widget_set_no_show_all(dialog_state->remember, TRUE);
  return dialog;
}

}  // namespace

void connect_permission_requests(ViewRecord& record) {
  g_signal_connect(record.view, "permission-request", G_CALLBACK(permission_request_cb), &record);
}

void GtkWindowSystem::set_permission_handler(SitePermissionHandler handler) {
  on_main<bool>([&] {
    state_->permission_handler = std::move(handler);
    return true;
  });
}

void GtkWindowSystem::ask_permission(const std::string& window_label, const std::string& view_label,
                                     const std::string& message, const std::string& detail,
                                     PermissionDialogDone done, const std::string& deny_label, bool offer_remember) {
  post_to_main([this, window_label, view_label, message, detail, deny_label, offer_remember,
                done = std::move(done)]() mutable {
    ViewRecord* view = state_->find_view(view_label);
    if (!view || view->window_label != window_label) return done(false, false, true);  // gone before it was asked
    auto* dialog_state = new DialogState{std::move(done)};
    GtkWidget* dialog =
        question_dialog(state_->options.application_name, message, detail, deny_label, offer_remember, dialog_state);
    own_site_dialog(dialog, *view);
    g_signal_connect(dialog, "response", G_CALLBACK(dialog_response_cb), dialog_state);
    g_signal_connect(dialog, "destroy", G_CALLBACK(dialog_destroyed_cb), dialog_state);
    gtk_widget_show_all(dialog);
  });
}

}  // namespace talvio::platform::gtk
