// The program's key through the desktop's GlobalShortcuts portal, for
// sessions where a grab on the X root window would only see keys meant for
// the program's own windows (Wayland). The desktop may ask the person to
// confirm the keys or give others; a press comes back as a signal.
#include "platform/gtk/gtk_global_key_portal.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace talvio::platform::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "quick-prompt";

struct PortalSession {
  GDBusConnection* bus = nullptr;
  std::string trigger;
  std::function<void()> pressed;
  std::string session_handle;
  guint response_subscription = 0;
  guint activated_subscription = 0;
};

std::unique_ptr<PortalSession> g_session;  // main thread only
std::atomic<unsigned> g_token{0};

std::string next_token() { return "talvio" + std::to_string(++g_token); }

// Where the portal answers a request made with `token`: the caller's unique
// name without its ':' and with '_' for '.'.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void say(const char* what, const char* why) {
  std::fprintf(stderr, "talvio: the desktop's shortcut service %s (%s)\n", what, why);
}

void activated_cb(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                  gpointer) {
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get_child(parameters, 0, "&o", &session);
  g_variant_get_child(parameters, 1, "&s", &id);
  if (!g_session || g_session->session_handle != session || g_strcmp0(id, kShortcutId) != 0) return;
  if (g_session->pressed) g_session->pressed();
}

using ResponseStep = void (*)(guint32 code, GVariant* results);

// Waits for the Response of the request made with `token`, once.
void await_response(const std::string& token, ResponseStep step);

void response_cb(GDBusConnection* bus, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  auto step = reinterpret_cast<ResponseStep>(data);
  if (g_session && g_session->response_subscription) {
    g_dbus_connection_signal_unsubscribe(bus, g_session->response_subscription);
    g_session->response_subscription = 0;
  }
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  if (g_session) step(code, results);
  g_variant_unref(results);
}

void await_response(const std::string& token, ResponseStep step) {
  g_session->response_subscription = g_dbus_connection_signal_subscribe(
      g_session->bus, kPortalName, "org.freedesktop.portal.Request", "Response",
      request_path(g_session->bus, token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, response_cb,
      reinterpret_cast<gpointer>(step), nullptr);
}

void call_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  say(static_cast<const char*>(data), error->message);
  g_error_free(error);
}

void call_portal(const char* method, GVariant* parameters, const char* failure) {
  g_dbus_connection_call(g_session->bus, kPortalName, kPortalPath, kShortcutsInterface, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, call_done_cb, const_cast<char*>(failure));
}

void bound(guint32 code, GVariant*) {
  if (code != 0) say("did not take the quick prompt's key", code == 1 ? "the person declined" : "it failed");
}

void session_made(guint32 code, GVariant* results) {
  const char* handle = nullptr;
  if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle)) {
    say("gave no session", "it failed");
    return;
  }
  g_session->session_handle = handle;
  g_session->activated_subscription = g_dbus_connection_signal_subscribe(
      g_session->bus, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, activated_cb, nullptr, nullptr);
  GVariantBuilder shortcut;
  g_variant_builder_init(&shortcut, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string("Show the quick prompt"));
  g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(g_session->trigger.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut);
  const std::string token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  await_response(token, bound);
  call_portal("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", handle, &shortcuts, "", &options),
              "could not be asked for the key");
}

// The trigger in the shortcuts' notation: "CTRL+ALT+space", "LOGO+SHIFT+k".
std::string trigger_of(const GlobalKey& key) {
  std::string out;
  if (key.ctrl) out += "CTRL+";
  if (key.alt) out += "ALT+";
  if (key.shift) out += "SHIFT+";
  if (key.super) out += "LOGO+";
  std::string name = key.key == "Space" ? "space" : key.key;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return out + name;
}

}  // namespace

bool portal_offers_global_shortcuts() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

void release_portal_key() {
  if (!g_session) return;
  if (g_session->response_subscription) {
    g_dbus_connection_signal_unsubscribe(g_session->bus, g_session->response_subscription);
  }
  if (g_session->activated_subscription) {
    g_dbus_connection_signal_unsubscribe(g_session->bus, g_session->activated_subscription);
  }
  if (!g_session->session_handle.empty()) {
    g_dbus_connection_call(g_session->bus, kPortalName, g_session->session_handle.c_str(),
                           "org.freedesktop.portal.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
  }
  g_object_unref(g_session->bus);
  g_session.reset();
}

bool hand_key_to_portal(const GlobalKey& key, std::function<void()> pressed) {
  release_portal_key();
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  g_session = std::make_unique<PortalSession>();
  g_session->bus = bus;
  g_session->trigger = trigger_of(key);
  g_session->pressed = std::move(pressed);
  const std::string token = next_token();
  const std::string session_token = next_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
  await_response(token, session_made);
  call_portal("CreateSession", g_variant_new("(a{sv})", &options), "could not be reached");
  return true;
}

}  // namespace talvio::platform::gtk
