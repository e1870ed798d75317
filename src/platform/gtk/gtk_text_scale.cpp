// The desktop's text size: the font resolution GTK draws its own text at
// (Xft/DPI, which GNOME's text scaling factor sets, times GDK_DPI_SCALE). The
// engine draws pages larger by it by itself; when it changes, every window is
// told to lay out again, so its top bar keeps its page's height.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gtk/gtk_state.h"
#include "platform/text_scale.h"

namespace talvio::platform::gtk {

namespace {

double read_text_scale() {
  GdkScreen* screen = gdk_screen_get_default();
  // GTK sets the screen's resolution from its settings once they are read.
  if (!screen || !gtk_settings_get_default()) return 1;
  return platform::text_scale_from_resolution(gdk_screen_get_resolution(screen));
}

void follow_text_scale(GtkWindowSystem::State& state) {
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

void text_scale_changed_cb(GdkScreen*, GParamSpec*, gpointer data) {
  follow_text_scale(*static_cast<GtkWindowSystem::State*>(data));
}

}  // namespace

void watch_text_scale(GtkWindowSystem::State& state) {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  state.text_scale_handler_id =
      g_signal_connect(screen, "notify::resolution", G_CALLBACK(text_scale_changed_cb), &state);
}

void unwatch_text_scale(GtkWindowSystem::State& state) {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen && state.text_scale_handler_id) g_signal_handler_disconnect(screen, state.text_scale_handler_id);
  state.text_scale_handler_id = 0;
}

double GtkWindowSystem::desktop_text_scale() {
  return on_main<double>([] { return read_text_scale(); });
}

}  // namespace talvio::platform::gtk
