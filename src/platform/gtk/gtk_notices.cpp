// Notices a site's page shows (Web Notifications): taken from the engine,
// which would send them to the desktop as they are, and handed up as plain
// values; what reaches the desktop is decided above this layer.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

gboolean show_notification_cb(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  auto& state = *record->state;
  if (record->local || !reports_page(record->phase) || !state.notice_handler) return TRUE;  // shown nowhere
  SiteNoticeShown notice;
  notice.origin = origin_of_uri(record->committed_uri);
  notice.profile_folder = record->options.profile_folder.value_or(state.options.default_profile_folder);
  notice.view_label = record->label;
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  notice.title = title ? title : "";
  notice.body = body ? body : "";
  state.notice_handler(notice);
  return TRUE;
}

}  // namespace

void connect_site_notices(ViewRecord& record) {
  g_signal_connect(record.view, "show-notification", G_CALLBACK(show_notification_cb), &record);
}

void GtkWindowSystem::set_site_notice_handler(SiteNoticeHandler handler) {
  on_main<bool>([&] {
    state_->notice_handler = std::move(handler);
    return true;
  });
}

}  // namespace talvio::platform::gtk
