/* A desktop notification server for the end-to-end tests: owns
 * org.freedesktop.Notifications on the session bus, says it renders body
 * markup (as many do), writes each notice it is sent as one JSON line to the
 * file named first, and presses a notice's button when a test calls
 * PressButton(id, key), as a person clicking it would. */
#include <gio/gio.h>
#include <stdio.h>

#include "fake_service.h"

static const char kInterface[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='PressButton'><arg type='u' direction='in'/><arg type='s' direction='in'/></method>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "</interface></node>";

static FILE* log_file;
static guint32 last_id;

static void write_json_string(GString* out, const char* text) {
  g_string_append_c(out, '"');
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p == '"' || *p == '\\') {
      g_string_append_printf(out, "\\%c", *p);
    } else if (*p < 0x20) {
      g_string_append_printf(out, "\\u%04x", *p);
    } else {
      g_string_append_c(out, (char)*p);
    }
  }
  g_string_append_c(out, '"');
}

static guint32 record_notice(GVariant* parameters) {
  const char *app, *icon, *summary, *body;
  guint32 replaces;
  GVariantIter* actions;
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, NULL, NULL);
  guint32 id = replaces ? replaces : ++last_id;
  GString* line = g_string_new(NULL);
  g_string_append_printf(line, "{\"id\":%u,\"app\":", id);
  write_json_string(line, app);
  g_string_append(line, ",\"summary\":");
  write_json_string(line, summary);
  g_string_append(line, ",\"body\":");
  write_json_string(line, body);
  g_string_append(line, ",\"actions\":[");
  const char* each;
  for (int i = 0; g_variant_iter_next(actions, "&s", &each); ++i) {
    if (i) g_string_append_c(line, ',');
    write_json_string(line, each);
  }
  g_variant_iter_free(actions);
  g_string_append(line, "]}\n");
  fputs(line->str, log_file);
  fflush(log_file);
  g_string_free(line, TRUE);
  return id;
}

static void method_call_cb(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                           const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer data) {
  (void)sender, (void)data;
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    const char* capabilities[] = {"body", "body-markup", "actions", NULL};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
  } else if (g_strcmp0(method, "Notify") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", record_notice(parameters)));
  } else if (g_strcmp0(method, "PressButton") == 0) {
    g_dbus_connection_emit_signal(bus, NULL, path, interface, "ActionInvoked", parameters, NULL);
    g_dbus_method_invocation_return_value(invocation, NULL);
  } else {
    g_dbus_method_invocation_return_value(invocation, NULL);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s LOG-FILE\n", argv[0]);
    return 2;
  }
  log_file = fopen(argv[1], "a");
  if (!log_file) return 1;
  const GDBusInterfaceVTable vtable = {method_call_cb, NULL, NULL, {0}};
  return run_fake_service("org.freedesktop.Notifications", "/org/freedesktop/Notifications", kInterface, vtable);
}
