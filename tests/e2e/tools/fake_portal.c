/* The desktop's GlobalShortcuts portal for the end-to-end tests: owns
 * org.freedesktop.portal.Desktop on the session bus, answers CreateSession
 * and BindShortcuts as a desktop that gives the keys asked for, prints each
 * binding it is asked for as one line ("bound <session> <id> <trigger>"),
 * and, when a test calls Press(id), tells the program that shortcut was
 * pressed, as the desktop does when the person presses the keys. */
#include <gio/gio.h>
#include <stdio.h>

#include "fake_service.h"

static const char kInterface[] =
    "<node><interface name='org.freedesktop.portal.GlobalShortcuts'>"
    "<method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='BindShortcuts'><arg type='o' direction='in'/><arg type='a(sa{sv})' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='Press'><arg type='s' direction='in'/></method>"
    "<signal name='Activated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";
static const char kPath[] = "/org/freedesktop/portal/desktop";

static char* session_path;  /* the one session made */
static guint sessions;

/* The request object the caller waits on: its unique name without ':' and '.' as '_'. */
static char* request_path(const char* sender, GVariant* options) {
  const char* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  char* name = g_strdup(sender + 1);
  for (char* p = name; *p; ++p) if (*p == '.') *p = '_';
  char* path = g_strdup_printf("%s/request/%s/%s", kPath, name, token);
  g_free(name);
  return path;
}

static void respond(GDBusConnection* bus, const char* sender, const char* path, GVariant* results) {
  g_dbus_connection_emit_signal(bus, sender, path, "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(u@a{sv})", 0, results), NULL);
}

static void create_session(GDBusConnection* bus, const char* sender, GVariant* parameters,
                           GDBusMethodInvocation* invocation) {
  GVariant* options = g_variant_get_child_value(parameters, 0);
  char* request = request_path(sender, options);
  g_free(session_path);
  session_path = g_strdup_printf("%s/session/fake/s%u", kPath, ++sessions);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session_path));
  respond(bus, sender, request, g_variant_builder_end(&results));
  g_free(request);
  g_variant_unref(options);
}

static void bind_shortcuts(GDBusConnection* bus, const char* sender, GVariant* parameters,
                           GDBusMethodInvocation* invocation) {
  const char* session = NULL;
  GVariantIter* shortcuts = NULL;
  GVariant* options = NULL;
  g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &session, &shortcuts, NULL, &options);
  char* request = request_path(sender, options);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request));
  const char* id = NULL;
  GVariant* details = NULL;
  while (g_variant_iter_next(shortcuts, "(&s@a{sv})", &id, &details)) {
    const char* trigger = "";
    g_variant_lookup(details, "preferred_trigger", "&s", &trigger);
    printf("bound %s %s %s\n", session, id, trigger);
    g_variant_unref(details);
  }
  fflush(stdout);
  g_variant_iter_free(shortcuts);
  respond(bus, sender, request, g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0));
  g_free(request);
  g_variant_unref(options);
}

static void method_call_cb(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                           const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer data) {
  (void)data;
  if (g_strcmp0(method, "CreateSession") == 0) {
    create_session(bus, sender, parameters, invocation);
  } else if (g_strcmp0(method, "BindShortcuts") == 0) {
    bind_shortcuts(bus, sender, parameters, invocation);
  } else if (g_strcmp0(method, "Press") == 0 && session_path) {
    const char* id = NULL;
    g_variant_get(parameters, "(&s)", &id);
    g_dbus_connection_emit_signal(bus, NULL, path, interface, "Activated",
                                  g_variant_new("(ost@a{sv})", session_path, id, (guint64)0,
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0)), NULL);
    g_dbus_method_invocation_return_value(invocation, NULL);
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "no session");
  }
}

static GVariant* get_property_cb(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                                 const char* property, GError** error, gpointer data) {
  (void)bus, (void)sender, (void)path, (void)interface, (void)property, (void)error, (void)data;
  return g_variant_new_uint32(1);
}

int main(void) {
  const GDBusInterfaceVTable vtable = {method_call_cb, get_property_cb, NULL, {0}};
  return run_fake_service("org.freedesktop.portal.Desktop", kPath, kInterface, vtable);
}
