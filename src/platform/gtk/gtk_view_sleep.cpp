// A site view's page put away and brought back. Ending the web process alone
// leaves the engine view, and with it the profile's context and network
// process; away, the view gives up its engine view too and keeps only its
// session (history, with the engine's form and scroll state), its address
// and zoom, and a stand-in widget in its place in the window.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// The stand-in shows what an empty page shows until the page is back.
gboolean stand_in_draw_cb(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  return TRUE;
}

void stand_in_destroy_cb(GtkWidget*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  record->state->view_destroyed(record);
}

// Puts `widget` where `old` is in the window's overlay, shown as it was.
void take_place_of(WindowRecord& window, GtkWidget* old, GtkWidget* widget) {
  GtkOverlay* overlay = GTK_OVERLAY(window.overlay);
  gtk_overlay_add_overlay(overlay, widget);
  gtk_overlay_reorder_overlay(overlay, widget, overlay_index(window.overlay, old));
  raise_resize_edges(window);
  gtk_widget_set_visible(widget, gtk_widget_get_visible(old));
}

std::unique_ptr<ViewRecord::Away> note_page(WebKitWebView* view) {
  auto away = std::make_unique<ViewRecord::Away>();
  away->session = webkit_web_view_get_session_state(view);
  const char* uri = webkit_web_view_get_uri(view);
  away->uri = uri ? uri : "";
  away->history = history_of(view);
  away->zoom = webkit_web_view_get_zoom_level(view);
  away->webrtc = webkit_settings_get_enable_webrtc(webkit_web_view_get_settings(view)) != 0;
  return away;
}

// Loads what the restored history points at, or the address when the
// session held none (a page that never committed).
void load_restored(ViewRecord& record, const std::string& uri, ComeBackTo to) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(record.view);
  WebKitBackForwardListItem* item = to == ComeBackTo::Back      ? webkit_back_forward_list_get_back_item(list)
                                    : to == ComeBackTo::Forward ? webkit_back_forward_list_get_forward_item(list)
                                                                : webkit_back_forward_list_get_current_item(list);
  if (item) return webkit_web_view_go_to_back_forward_list_item(record.view, item);
  if (to == ComeBackTo::Current && !uri.empty()) webkit_web_view_load_uri(record.view, uri.c_str());
}

}  // namespace

HistoryPosition history_of(WebKitWebView* view) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  GList* back = webkit_back_forward_list_get_back_list(list);
  GList* forward = webkit_back_forward_list_get_forward_list(list);
  HistoryPosition position{g_list_length(back), g_list_length(forward)};
  g_list_free(back);
  g_list_free(forward);
  return position;
}

ViewRecord::~ViewRecord() {
  if (away && away->session) webkit_web_view_session_state_unref(away->session);
}

GtkWidget* widget_of(const ViewRecord& record) {
  return record.view ? GTK_WIDGET(record.view) : record.away->stand_in;
}

Status put_view_away(ViewRecord& record) {
  if (record.local) return fail("local pages share their web process");
  if (!next_phase(record.phase, ViewStep::PutAway)) return {};  // away already, or on its way out
  WindowRecord* window = record.state->find_window(record.window_label);
  if (!window) return no_window(record.window_label);
  WebKitWebView* view = record.view;
  GtkWidget* widget = GTK_WIDGET(view);
  auto away = note_page(view);

  away->stand_in = gtk_drawing_area_new();
  g_object_set_data(G_OBJECT(away->stand_in), "talvio-view", &record);
  g_signal_connect(away->stand_in, "draw", G_CALLBACK(stand_in_draw_cb), nullptr);
  g_signal_connect(away->stand_in, "destroy", G_CALLBACK(stand_in_destroy_cb), &record);
  take_place_of(*window, widget, away->stand_in);

  // Nothing of the page reaches the program any more: no title "", no
  // report of its own end.
  disconnect_page_tools(record);
  g_signal_handlers_disconnect_by_data(view, &record);
  g_object_set_data(G_OBJECT(widget), "talvio-view", nullptr);
  webkit_web_view_terminate_web_process(view);
  record.view = nullptr;
  record.away = std::move(away);
  step_view(record, ViewStep::PutAway);
  gtk_widget_destroy(widget);
  if (record.holds_profile) {
    record.holds_profile = false;
    release_profile(*record.state, record.profile_folder);
  }
  if (record.options.on_web_process_ended) record.options.on_web_process_ended(WebProcessEnd::OnPurpose);
  return {};
}

void bring_view_back(ViewRecord& record, ComeBackTo to) {
  if (!view_away(record)) return;
  WindowRecord* window = record.state->find_window(record.window_label);
  if (!window) return;
  std::unique_ptr<ViewRecord::Away> away = std::move(record.away);
  step_view(record, ViewStep::BroughtBack);
  GtkWidget* widget = GTK_WIDGET(make_engine_view(record, nullptr));
  webkit_web_view_restore_session_state(record.view, away->session);
  webkit_web_view_set_zoom_level(record.view, away->zoom);
  take_place_of(*window, away->stand_in, widget);
  const bool had_focus = gtk_window_get_focus(window->window) == away->stand_in;
  g_signal_handlers_disconnect_by_data(away->stand_in, &record);
  gtk_widget_destroy(away->stand_in);
  if (had_focus || !gtk_window_get_focus(window->window)) gtk_widget_grab_focus(widget);
  if (to != ComeBackTo::Nothing) load_restored(record, away->uri, to);
  webkit_web_view_session_state_unref(away->session);
  away->session = nullptr;
}

}  // namespace talvio::platform::gtk
