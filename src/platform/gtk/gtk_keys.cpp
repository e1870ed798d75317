// Key presses and pointer gestures that may be window shortcuts, handed to
// the window's key handler as plain KeyInput values.
//
// A key press reaches the window first (phase BeforePage) and then the web
// view with the focus. The engine sends it to the page and, when the page
// neither handled it nor used it for a default action, dispatches it once
// more; that second pass finds no taker in the view and comes back to the
// window after its own handling (phase PageDeclined). So a page keeps every
// key it wants, except those the handler takes before it.
#include <cmath>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

std::string key_name(guint keyval) {
  if (keyval == GDK_KEY_ISO_Left_Tab) return "Tab";  // Shift+Tab
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(keyval));
  return name ? name : "";
}

std::string focused_view(WindowRecord& window) {
  GtkWidget* focus = gtk_window_get_focus(window.window);
  ViewRecord* view = focus ? window.state->view_of_widget(focus) : nullptr;
  return view ? view->label : "";
}

bool deliver(WindowRecord& window, KeyInput input) {
  if (!window.key_handler) return false;
  KeyHandler handler = window.key_handler;  // may be replaced while it runs
  return handler(input);
}

gboolean key_cb(WindowRecord* window, GdkEventKey* event, KeyInput::Phase phase) {
  const auto state = event->state & gtk_accelerator_get_default_mod_mask();
  if (state & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) return FALSE;
  KeyInput input;
  input.phase = phase;
  input.key = key_name(event->keyval);
  input.ctrl = (state & GDK_CONTROL_MASK) != 0;
  input.shift = (state & GDK_SHIFT_MASK) != 0;
  input.alt = (state & GDK_MOD1_MASK) != 0;
  input.view_label = focused_view(*window);
  return deliver(*window, std::move(input)) ? TRUE : FALSE;
}

gboolean key_before_page_cb(GtkWidget*, GdkEventKey* event, gpointer data) {
  return key_cb(static_cast<WindowRecord*>(data), event, KeyInput::Phase::BeforePage);
}

gboolean key_declined_cb(GtkWidget*, GdkEventKey* event, gpointer data) {
  return key_cb(static_cast<WindowRecord*>(data), event, KeyInput::Phase::PageDeclined);
}

// A dialog over the window: found by label, as the window may go first.
struct DialogOwner {
  GtkWindowSystem::State* state;
  std::string window_label;
};

gboolean dialog_key_cb(GdkEventKey* event, gpointer data, KeyInput::Phase phase) {
  auto* owner = static_cast<DialogOwner*>(data);
  WindowRecord* window = owner->state->find_window(owner->window_label);
  return window ? key_cb(window, event, phase) : FALSE;
}

gboolean dialog_key_before_cb(GtkWidget*, GdkEventKey* event, gpointer data) {
  return dialog_key_cb(event, data, KeyInput::Phase::BeforePage);
}

gboolean dialog_key_declined_cb(GtkWidget*, GdkEventKey* event, gpointer data) {
  return dialog_key_cb(event, data, KeyInput::Phase::PageDeclined);
}

void free_dialog_owner(gpointer data, GClosure*) { delete static_cast<DialogOwner*>(data); }

WindowRecord* window_of(ViewRecord& view) { return view.state->find_window(view.window_label); }

bool deliver_gesture(ViewRecord& view, const char* key) {
  WindowRecord* window = window_of(view);
  if (!window) return false;
  KeyInput input;
  input.key = key;
  input.view_label = view.label;
  return deliver(*window, std::move(input));
}

// The mouse's side buttons (8 and 9) mean back and forward.
gboolean button_cb(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) return FALSE;
  return deliver_gesture(*static_cast<ViewRecord*>(data), event->button == 8 ? "Back" : "Forward");
}

// Ctrl + wheel zooms, a step per notch; a touchpad's small steps add up first.
gboolean scroll_cb(GtkWidget*, GdkEventScroll* event, gpointer data) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto* view = static_cast<ViewRecord*>(data);
  double steps = 0;
  if (event->direction == GDK_SCROLL_UP) steps = -1;
  if (event->direction == GDK_SCROLL_DOWN) steps = 1;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    view->wheel_zoom += event->delta_y;
    if (std::fabs(view->wheel_zoom) < 1) return TRUE;
    steps = view->wheel_zoom;
    view->wheel_zoom = 0;
  }
  if (steps != 0) deliver_gesture(*view, steps < 0 ? "ZoomIn" : "ZoomOut");
  return TRUE;  // never the page's own scrolling while Ctrl is held
}

}  // namespace

void connect_window_keys(WindowRecord& record) {
  GtkWidget* widget = GTK_WIDGET(record.window);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(key_before_page_cb), &record);
  g_signal_connect_after(widget, "key-press-event", G_CALLBACK(key_declined_cb), &record);
}

// The keys a browser keeps for itself reach the window before the dialog
// sees them, the others once the dialog had no use for them (text typed into
// its fields stays the dialog's), just as with a page.
void pass_window_keys(GtkWidget* dialog, GtkWindowSystem::State& state, const std::string& window_label) {
  g_signal_connect_data(dialog, "key-press-event", G_CALLBACK(dialog_key_before_cb),
                        new DialogOwner{&state, window_label}, free_dialog_owner, GConnectFlags(0));
  g_signal_connect_data(dialog, "key-press-event", G_CALLBACK(dialog_key_declined_cb),
                        new DialogOwner{&state, window_label}, free_dialog_owner, G_CONNECT_AFTER);
}

void connect_view_gestures(ViewRecord& record) {
  GtkWidget* widget = GTK_WIDGET(record.view);
  gtk_widget_add_events(widget, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(button_cb), &record);
  g_signal_connect(widget, "scroll-event", G_CALLBACK(scroll_cb), &record);
}

Status GtkWindowSystem::set_key_handler(const std::string& label, KeyHandler handler) {
  return on_main<Status>([&]() -> Status {
    WindowRecord* window = state_->find_window(label);
    if (!window) return no_window(label);
    window->key_handler = std::move(handler);
    return {};
  });
}

}  // namespace talvio::platform::gtk
