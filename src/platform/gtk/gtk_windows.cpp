// Top-level windows: creation, state, geometry and their events.
#include <algorithm>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

gboolean child_position_cb(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  if (place_resize_edge(*window, widget, allocation)) return TRUE;
  ViewRecord* view = window->state->view_of_widget(widget);
  if (!view) return FALSE;
  if (view->options.fill_window) {
    GtkAllocation whole;
    gtk_widget_get_allocation(window->overlay, &whole);
    *allocation = {0, 0, whole.width, whole.height};
  } else {
    const Rect& r = view->options.bounds;
    *allocation = {r.x, r.y, std::max(r.width, 1), std::max(r.height, 1)};
  }
  return TRUE;
}

void overlay_allocated_cb(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  Size size{allocation->width, allocation->height};
  if (size == window->last_size) return;
  window->last_size = size;
  if (window->handler) window->handler({WindowEvent::Kind::Resized, size, window->last_scale});
  // Bounds the handler set while the overlay was being allocated count only
  // from its next allocation: ask for one before the next frame.
  GtkWidget* overlay = GTK_WIDGET(g_object_ref(window->overlay));
  post_work(
      [overlay] {
        gtk_widget_queue_allocate(overlay);
        g_object_unref(overlay);
      },
      0, G_PRIORITY_HIGH_IDLE);
}

void scale_changed_cb(GtkWidget* widget, GParamSpec*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  int scale = gtk_widget_get_scale_factor(widget);
  if (scale == window->last_scale) return;
  window->last_scale = scale;
  if (window->handler) window->handler({WindowEvent::Kind::ScaleChanged, window->last_size, scale});
}

gboolean focus_in_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  if (window->handler) window->handler({WindowEvent::Kind::FocusGained, window->last_size, window->last_scale});
  return FALSE;
}

gboolean focus_out_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  if (window->handler) window->handler({WindowEvent::Kind::FocusLost, window->last_size, window->last_scale});
  return FALSE;
}

// Whether the person can see the window: mapped (shown, on this desktop),
// not minimised and not wholly covered. Covering is reported only where
// nothing composites; elsewhere a covered window counts as seen.
void update_sight(WindowRecord* window) {
  const bool in_sight = window->mapped && !window->minimized && !window->obscured;
  if (in_sight == window->in_sight) return;
  window->in_sight = in_sight;
  if (!window->handler) return;
  WindowEvent changed{WindowEvent::Kind::SightChanged, window->last_size, window->last_scale};
  changed.in_sight = in_sight;
  window->handler(changed);
}

gboolean map_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  window->mapped = true;
  update_sight(window);
  return FALSE;
}

gboolean unmap_cb(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  window->mapped = false;
  window->obscured = false;  // told again when it is mapped
  update_sight(window);
  return FALSE;
}

gboolean visibility_cb(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  window->obscured = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  update_sight(window);
  return FALSE;
}

gboolean window_state_cb(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  window->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  window->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  update_sight(window);
  const bool was_fullscreen = window->fullscreen;
  window->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  update_resize_edges(*window);
  if (window->fullscreen != was_fullscreen) window_full_screen_changed(*window);
  if (window->fullscreen != was_fullscreen && window->handler) {
    WindowEvent changed{WindowEvent::Kind::FullScreenChanged, window->last_size, window->last_scale};
    changed.fullscreen = window->fullscreen;
    window->handler(changed);
  }
  return FALSE;
}

void window_destroy_cb(GtkWidget*, gpointer data) {
  auto* window = static_cast<WindowRecord*>(data);
  // Runs before the window's children are destroyed.
  settle_views_of_window(*window);
  window->state->window_destroyed(window);
}

void apply_min_size(GtkWindow* window, Size size) {
  GdkGeometry geometry{};
  geometry.min_width = size.width;
  geometry.min_height = size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// A window the person cannot resize but the program can: min = max size.
// (gtk_window_set_resizable(FALSE) would not let the program shrink it.)
void apply_fixed_size(GtkWindow* window, Size size) {
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = size.width;
  geometry.min_height = geometry.max_height = size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void make_transparent(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  // Without a compositor an RGBA window shows black where it is clear.
  if (visual && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }
}

void connect_window_signals(WindowRecord* record) {
  GtkWidget* widget = GTK_WIDGET(record->window);
  g_signal_connect(record->overlay, "get-child-position", G_CALLBACK(child_position_cb), record);
  g_signal_connect(record->overlay, "size-allocate", G_CALLBACK(overlay_allocated_cb), record);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(scale_changed_cb), record);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(focus_out_cb), record);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(focus_in_cb), record);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(window_state_cb), record);
  gtk_widget_add_events(widget, GDK_STRUCTURE_MASK | GDK_VISIBILITY_NOTIFY_MASK);
  g_signal_connect(widget, "map-event", G_CALLBACK(map_cb), record);
  g_signal_connect(widget, "unmap-event", G_CALLBACK(unmap_cb), record);
  g_signal_connect(widget, "visibility-notify-event", G_CALLBACK(visibility_cb), record);
  g_signal_connect(widget, "destroy", G_CALLBACK(window_destroy_cb), record);
  connect_window_keys(*record);
}

int scale_of(WindowRecord* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window->window)); }

}  // namespace

int overlay_index(GtkWidget* overlay, GtkWidget* child) {
  int index = -1;
  gtk_container_child_get(GTK_CONTAINER(overlay), child, "index", &index, nullptr);
  return index;
}

void GtkWindowSystem::State::window_destroyed(WindowRecord* record) {
  // The views go with their window; their own destroy handlers run first.
  std::string label = record->label;
  WindowEventHandler handler = std::move(record->handler);
  record->key_handler = nullptr;
  g_signal_handlers_disconnect_by_data(record->overlay, record);
  g_signal_handlers_disconnect_by_data(record->window, record);
  window_order.erase(std::remove(window_order.begin(), window_order.end(), label), window_order.end());
  windows.erase(label);
  if (handler) handler({WindowEvent::Kind::Destroyed, {}, 1});
  // The program ends with its last window; hidden windows count as open,
  // except those that never keep the program running on their own.
  bool any_left = std::any_of(windows.begin(), windows.end(),
                              [](const auto& entry) { return entry.second->options.keeps_program_running; });
  if (!any_left && gtk_main_level() > 0) gtk_main_quit();
}

Status GtkWindowSystem::create_window(const WindowOptions& options) {
  return on_main<Status>([&]() -> Status {
    if (options.label.empty()) return fail("a window needs a label");
    if (state_->find_window(options.label)) return fail("a window labelled '" + options.label + "' already exists");
    auto record = std::make_unique<WindowRecord>();
    record->state = state_.get();
    record->label = options.label;
    record->options = options;
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    record->window = GTK_WINDOW(widget);
    gtk_window_set_title(record->window, options.title.c_str());
    gtk_window_set_default_size(record->window, options.inner_size.width, options.inner_size.height);
    gtk_window_set_decorated(record->window, options.decorated);
    gtk_window_set_keep_above(record->window, options.keep_above);
    gtk_window_set_skip_taskbar_hint(record->window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(record->window, options.skip_taskbar);
    if (options.utility) gtk_window_set_type_hint(record->window, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (options.transparent) make_transparent(widget);
    if (!options.resizable) {
      apply_fixed_size(record->window, options.inner_size);
    } else if (options.min_inner_size) {
      apply_min_size(record->window, *options.min_inner_size);
    }

    record->overlay = gtk_overlay_new();
    GtkWidget* base = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(record->overlay), base);
    gtk_container_add(GTK_CONTAINER(widget), record->overlay);
    record->last_scale = gtk_widget_get_scale_factor(widget);
    connect_window_signals(record.get());
    gtk_widget_show_all(record->overlay);
    // A frame of our own has no edges to pull: give it invisible ones.
    if (!options.decorated && options.resizable) add_resize_edges(*record);
    update_resize_edges(*record);

    WindowRecord* raw = record.get();
    state_->windows[options.label] = std::move(record);
    state_->window_order.push_back(options.label);
    if (options.visible) gtk_widget_show(GTK_WIDGET(raw->window));
    return {};
  });
}

bool GtkWindowSystem::window_exists(const std::string& label) {
  return on_main<bool>([&] { return state_->find_window(label) != nullptr; });
}

std::vector<std::string> GtkWindowSystem::window_labels() {
  return on_main<std::vector<std::string>>([&] { return state_->window_order; });
}

// Runs `body` with `window` bound to the record, on the main thread.
#define ON_WINDOW(label, type, ...)                           \
  on_main<type>([&]() -> type {                               \
    WindowRecord* window = state_->find_window(label);        \
    if (!window) return no_window(label);                     \
    __VA_ARGS__;                                              \
  })

Result<WindowInfo> GtkWindowSystem::window_info(const std::string& label) {
  return ON_WINDOW(label, Result<WindowInfo>, {
    WindowInfo info;
    GtkWidget* widget = GTK_WIDGET(window->window);
    info.label = label;
    const char* title = gtk_window_get_title(window->window);
    info.title = title ? title : "";
    info.visible = gtk_widget_get_visible(widget);
    info.focused = gtk_window_is_active(window->window);
    info.minimized = window->minimized;
    info.maximized = window->maximized;
    info.fullscreen = window->fullscreen;
    info.in_sight = window->in_sight;
    info.resize_edges = resize_edges_shown(*window);
    info.decorated = gtk_window_get_decorated(window->window);
    info.keep_above = window->options.keep_above;
    info.skip_taskbar = gtk_window_get_skip_taskbar_hint(window->window);
    info.urgent = gtk_window_get_urgency_hint(window->window);
    info.scale = scale_of(window);
    int x = 0, y = 0, width = 0, height = 0;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk && gtk_widget_get_visible(widget)) {
      gdk_window_get_origin(gdk, &x, &y);
    } else {
      gtk_window_get_position(window->window, &x, &y);
    }
    gtk_window_get_size(window->window, &width, &height);
    info.client = {x, y, width, height};
    return info;
  });
}

Status GtkWindowSystem::set_title(const std::string& label, const std::string& title) {
  return ON_WINDOW(label, Status, {
    gtk_window_set_title(window->window, title.c_str());
    window->options.title = title;
    return {};
  });
}

Status GtkWindowSystem::set_inner_size(const std::string& label, Size size) {
  return ON_WINDOW(label, Status, {
    if (size.width <= 0 || size.height <= 0) return fail("window size must be positive");
    if (!window->options.resizable) apply_fixed_size(window->window, size);
    gtk_window_resize(window->window, size.width, size.height);
    window->options.inner_size = size;
    return {};
  });
}

Status GtkWindowSystem::set_min_inner_size(const std::string& label, Size size) {
  return ON_WINDOW(label, Status, {
    if (window->options.resizable) apply_min_size(window->window, size);
    window->options.min_inner_size = size;
    return {};
  });
}

Status GtkWindowSystem::set_always_on_top(const std::string& label, bool on_top) {
  return ON_WINDOW(label, Status, {
    gtk_window_set_keep_above(window->window, on_top);
    window->options.keep_above = on_top;
    return {};
  });
}

Status GtkWindowSystem::show_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_widget_show(GTK_WIDGET(window->window));
    return {};
  });
}

Status GtkWindowSystem::hide_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_widget_hide(GTK_WIDGET(window->window));
    return {};
  });
}

Status GtkWindowSystem::minimize_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_window_iconify(window->window);
    return {};
  });
}

Status GtkWindowSystem::restore_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_window_deiconify(window->window);
    return {};
  });
}

Status GtkWindowSystem::toggle_maximize(const std::string& label) {
  return ON_WINDOW(label, Status, {
    if (window->maximized) {
      gtk_window_unmaximize(window->window);
    } else {
      gtk_window_maximize(window->window);
    }
    return {};
  });
}

Result<bool> GtkWindowSystem::is_maximized(const std::string& label) {
  return ON_WINDOW(label, Result<bool>, { return window->maximized; });
}

Status GtkWindowSystem::focus_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_window_present(window->window);
    return {};
  });
}

Result<bool> GtkWindowSystem::is_focused(const std::string& label) {
  return ON_WINDOW(label, Result<bool>, { return gtk_window_is_active(window->window) != 0; });
}

Status GtkWindowSystem::close_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_window_close(window->window);  // as the frame's close button: delete-event first
    return {};
  });
}

Status GtkWindowSystem::destroy_window(const std::string& label) {
  return ON_WINDOW(label, Status, {
    gtk_widget_destroy(GTK_WIDGET(window->window));
    return {};
  });
}

Status GtkWindowSystem::start_dragging(const std::string& label) {
  return ON_WINDOW(label, Status, {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window->window));
    if (!gdk) return fail("window is not shown");
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("no pointer");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window->window, 1, x, y, GDK_CURRENT_TIME);
    return {};
  });
}

Result<Size> GtkWindowSystem::inner_size(const std::string& label) {
  return ON_WINDOW(label, Result<Size>, {
    int width = 0, height = 0;
    gtk_window_get_size(window->window, &width, &height);
    return Size{width, height};
  });
}

Result<double> GtkWindowSystem::scale_factor(const std::string& label) {
  return ON_WINDOW(label, Result<double>, { return static_cast<double>(scale_of(window)); });
}

bool GtkWindowSystem::compositing() {
  return on_main<bool>([] {
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen);
  });
}

Result<Rect> GtkWindowSystem::client_rect_physical(const std::string& label) {
  return ON_WINDOW(label, Result<Rect>, {
    GtkWidget* widget = GTK_WIDGET(window->window);
    int scale = scale_of(window);
    int x = 0, y = 0, width = 0, height = 0;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk && gtk_widget_get_visible(widget)) {
      gdk_window_get_origin(gdk, &x, &y);
    } else {
      gtk_window_get_position(window->window, &x, &y);
    }
    gtk_window_get_size(window->window, &width, &height);
    return Rect{x * scale, y * scale, width * scale, height * scale};
  });
}

Result<std::optional<Rect>> GtkWindowSystem::monitor_rect_physical(const std::string& label) {
  return ON_WINDOW(label, Result<std::optional<Rect>>, {
    GtkWidget* widget = GTK_WIDGET(window->window);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    GdkMonitor* monitor = nullptr;
    if (gdk) {
      monitor = gdk_display_get_monitor_at_window(display, gdk);
    } else {
      int x = 0, y = 0;
      gtk_window_get_position(window->window, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (!monitor) return std::optional<Rect>{};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    return std::optional<Rect>{Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale}};
  });
}

Status GtkWindowSystem::move_physical(const std::string& label, int x, int y) {
  return ON_WINDOW(label, Status, {
    int scale = std::max(scale_of(window), 1);
    gtk_window_move(window->window, x / scale, y / scale);
    return {};
  });
}

Status GtkWindowSystem::set_window_event_handler(const std::string& label, WindowEventHandler handler) {
  return ON_WINDOW(label, Status, {
    window->handler = std::move(handler);
    return {};
  });
}

#undef ON_WINDOW

}  // namespace talvio::platform::gtk
