// Scripts in a world of their own, whether a page is loading, keys pressed
// for the person, the clipboard, and where the pointer is.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// A JSON object's members as an a{sv}: strings and numbers only, which is all
// a page script's parameters need (the engine takes no booleans).
Result<GVariant*> arguments_variant(const nlohmann::json& arguments) {
  if (!arguments.is_object()) return fail("script arguments must be an object");
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, value] : arguments.items()) {
    GVariant* member = nullptr;
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      member = g_variant_new_string(text.c_str());
    } else if (value.is_number()) {
      member = g_variant_new_double(value.get<double>());
    } else {
      g_variant_builder_clear(&builder);
      return fail("script argument '" + name + "' is not a string or a number");
    }
    g_variant_builder_add(&builder, "{sv}", name.c_str(), member);
  }
  return g_variant_builder_end(&builder);
}

bool has_nul(const nlohmann::json& arguments) {
  for (const auto& [name, value] : arguments.items()) {
    if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos) return true;
  }
  return false;
}

// One key event as the keyboard would give it to `widget`.
void send_key_event(GtkWidget* widget, GdkEventType type, guint keyval, const GdkKeymapKey* key) {
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.send_event = FALSE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = key ? static_cast<guint16>(key->keycode) : 0;
  event->key.group = key ? static_cast<guint8>(key->group) : 0;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr) gdk_event_set_device(event, keyboard);
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

}  // namespace

Status GtkWindowSystem::press_key(const std::string& label, const std::string& key) {
  return on_main<Status>([&]() -> Status {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view) || !view->view) return page_away(label);
    const guint keyval = gdk_keyval_from_name(key.c_str());
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return fail("no key named '" + key + "'");
    GtkWidget* widget = widget_of(*view);
    if (!gtk_widget_get_realized(widget)) return fail("the page in '" + label + "' is not shown");
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), keyval, &keys,
                                      &count);
    const GdkKeymapKey* first = count > 0 ? &keys[0] : nullptr;
    send_key_event(widget, GDK_KEY_PRESS, keyval, first);
    send_key_event(widget, GDK_KEY_RELEASE, keyval, first);
    g_free(keys);
    return {};
  });
}

void GtkWindowSystem::evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                                        const nlohmann::json& arguments,
                                        std::function<void(Result<nlohmann::json>)> done) {
  auto run = [this, label, world, body, arguments, done = std::move(done)]() mutable {
    if (world.empty()) return done(fail("an isolated script needs a world name"));
    if (arguments.is_object() && has_nul(arguments)) return done(fail("script arguments may not hold NUL"));
    auto variant = arguments_variant(arguments);
    if (!variant) return done(fail(variant.error()));
    evaluate_now(*state_, label, body, std::move(done), world.c_str(), *variant);
  };
  if (on_main_thread()) return run();
  post_to_main(std::move(run));
}

Result<bool> GtkWindowSystem::page_loading(const std::string& label) {
  return on_main<Result<bool>>([&]() -> Result<bool> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    return view_away(*view) || !view->view || webkit_web_view_is_loading(view->view);
  });
}

Status GtkWindowSystem::set_clipboard_text(const std::string& text) {
  return on_main<Status>([&]() -> Status {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("no clipboard");
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
  });
}

Result<std::optional<Rect>> GtkWindowSystem::pointer_monitor_rect_physical() {
  return on_main<Result<std::optional<Rect>>>([]() -> Result<std::optional<Rect>> {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::optional<Rect>{};
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (!monitor) return std::optional<Rect>{};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    return std::optional<Rect>{Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale}};
  });
}

}  // namespace talvio::platform::gtk
