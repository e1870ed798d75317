// The desktop's text size (GTK's gtk-xft-dpi, which GNOME's text scaling
// factor sets): local pages are zoomed to follow it, at once when it changes,
// and every window is told to lay out again (its top bar grows with it).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/gtk/gtk_state.h"
#include "platform/text_scale.h"

namespace talvio::platform::gtk {

namespace {

double read_text_scale() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return 1;
  int xft_dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &xft_dpi, nullptr);
  return platform::text_scale_from_xft_dpi(xft_dpi);
}

void follow_text_scale(GtkWindowSystem::State& state) {
  for (auto& [label, record] : state.views) {
    if (record->local && record->view) zoom_to_text_scale(*record);
  }
  // A handler may close windows: walk a copy of the labels.
  std::vector<std::string> labels;
  for (const auto& [label, window] : state.windows) labels.push_back(label);
  for (const auto& label : labels) {
    auto it = state.windows.find(label);
    if (it == state.windows.end() || !it->second->handler) continue;
    WindowRecord& window = *it->second;
    window.handler({WindowEvent::Kind::ScaleChanged, window.last_size, window.last_scale});
  }
}

void text_scale_changed_cb(GtkSettings*, GParamSpec*, gpointer data) {
  follow_text_scale(*static_cast<GtkWindowSystem::State*>(data));
}

}  // namespace

void zoom_to_text_scale(ViewRecord& record) {
  webkit_web_view_set_zoom_level(record.view, platform::local_page_zoom(read_text_scale()));
}

void watch_text_scale(GtkWindowSystem::State& state) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  state.text_scale_handler_id =
      g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(text_scale_changed_cb), &state);
}

void unwatch_text_scale(GtkWindowSystem::State& state) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings && state.text_scale_handler_id) g_signal_handler_disconnect(settings, state.text_scale_handler_id);
  state.text_scale_handler_id = 0;
}

double GtkWindowSystem::desktop_text_scale() {
  return on_main<double>([] { return read_text_scale(); });
}

}  // namespace talvio::platform::gtk
