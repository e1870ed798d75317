// One running copy through GApplication, desktop notifications through
// GNotification, and the user's folders from GLib.
#include "platform/gtk/gtk_app.h"

#include <gio/gio.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

GApplication* g_app = nullptr;  // only while this copy holds the name
std::function<void()>* g_activate = nullptr;
std::function<void(std::vector<std::string>, StartReply)>* g_command_line = nullptr;
// What the notices' actions do: turn a site's notices off, show a finished tab.
std::function<void(const std::string&, const std::string&)>* g_turn_off = nullptr;
std::function<void(const std::string&, const std::string&)>* g_show_tab = nullptr;

constexpr const char* kTurnOffAction = "turn-off-notices";
constexpr const char* kShowTabAction = "show-finished-tab";

using PairHandler = std::function<void(const std::string&, const std::string&)>;

// An action of the application whose target is two strings, handed to
// *handler (which may be unset at the time).
void pair_action_cb(GSimpleAction*, GVariant* target, gpointer data) {
  PairHandler* handler = *static_cast<PairHandler**>(data);
  if (!handler || !*handler || !target || !g_variant_is_of_type(target, G_VARIANT_TYPE("(ss)"))) return;
  const char* first = nullptr;
  const char* second = nullptr;
  g_variant_get(target, "(&s&s)", &first, &second);
  (*handler)(first, second);
}

void add_pair_action(GApplication* app, const char* name, PairHandler** handler) {
  GSimpleAction* action = g_simple_action_new(name, G_VARIANT_TYPE("(ss)"));
  g_signal_connect(action, "activate", G_CALLBACK(pair_action_cb), handler);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
  g_object_unref(action);
}

void activate_cb(GApplication*, gpointer) {
  if (g_activate && *g_activate) (*g_activate)();
}

struct PendingReply {
  GApplicationCommandLine* command_line;  // owned: the caller is answered when it goes
  int status;
  std::string message;
};

gboolean send_reply_cb(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  if (!pending->message.empty()) {
    g_application_command_line_printerr(pending->command_line, "%s", pending->message.c_str());
  }
  g_application_command_line_set_exit_status(pending->command_line, pending->status);
  g_object_unref(pending->command_line);
  delete pending;
  return G_SOURCE_REMOVE;
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  g_strfreev(argv);
  return out;
}

// The caller waits until the command line object is released: it is kept
// until the handler's reply, which may come from a worker.
int command_line_cb(GApplication*, GApplicationCommandLine* command_line, gpointer) {
  if (!g_command_line || !*g_command_line) {
    if (g_activate && *g_activate) (*g_activate)();
    return 0;
  }
  g_object_ref(command_line);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  (*g_command_line)(arguments_of(command_line), [command_line, answered](int status, const std::string& message) {
    if (answered->exchange(true)) return;
    g_main_context_invoke(nullptr, send_reply_cb, new PendingReply{command_line, status, message});
  });
  return 0;
}

// Hands the arguments to the running copy and waits for its answer.
int hand_over(GApplication* app, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string name = "talvio";
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (auto& each : copies) argv.push_back(each.data());
  argv.push_back(nullptr);
  return g_application_run(app, static_cast<int>(argv.size() - 1), argv.data());
}

bool name_present(GDBusConnection* bus, const char* method, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      g_strcmp0(method, "NameHasOwner") == 0 ? g_variant_new("(s)", name) : nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 500, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  bool present = false;
  if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    present = owned;
  } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
    GVariantIter* names = nullptr;
    const char* each = nullptr;
    g_variant_get(reply, "(as)", &names);
    while (g_variant_iter_next(names, "&s", &each)) present = present || g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
  }
  g_variant_unref(reply);
  return present;
}

bool service_present(GDBusConnection* bus, const char* name) {
  return name_present(bus, "NameHasOwner", name) || name_present(bus, "ListActivatableNames", name);
}

// A freedesktop notification server that reads markup in the body would
// take a file name such as "<b>x</b>.txt" as markup.
bool body_reads_markup(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "GetCapabilities", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
  if (!reply) return true;  // unknown: escaping is the safe side
  GVariantIter* capabilities = nullptr;
  const char* each = nullptr;
  bool markup = false;
  g_variant_get(reply, "(as)", &capabilities);
  while (g_variant_iter_next(capabilities, "&s", &each)) markup = markup || g_strcmp0(each, "body-markup") == 0;
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  return markup;
}

}  // namespace

InstanceClaim claim_single_instance(const std::string& application_id, const std::vector<std::string>& arguments) {
  if (!session_bus_reachable()) {
    std::fprintf(stderr, "talvio: no session bus is reachable; running without the one-copy check\n");
    return {};
  }
  if (!g_application_id_is_valid(application_id.c_str())) {
    std::fprintf(stderr, "talvio: '%s' is not a valid application id; running without the one-copy check\n",
                 application_id.c_str());
    return {};
  }
  GApplication* app = g_application_new(application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    std::fprintf(stderr, "talvio: cannot register on the session bus (%s); running without the one-copy check\n",
                 error ? error->message : "unknown error");
    g_clear_error(&error);
    g_object_unref(app);
    return {};
  }
  if (g_application_get_is_remote(app)) {
    const int status = hand_over(app, arguments);
    g_object_unref(app);
    return {InstanceRole::Secondary, status};
  }
  g_signal_connect(app, "activate", G_CALLBACK(activate_cb), nullptr);
  g_signal_connect(app, "command-line", G_CALLBACK(command_line_cb), nullptr);
  add_pair_action(app, kTurnOffAction, &g_turn_off);
  add_pair_action(app, kShowTabAction, &g_show_tab);
  g_application_set_default(app);
  g_app = app;
  return {};
}

void set_command_line_handler(std::function<void(std::vector<std::string>, StartReply)> handler) {
  delete g_command_line;
  using Handler = std::function<void(std::vector<std::string>, StartReply)>;
  g_command_line = handler ? new Handler(std::move(handler)) : nullptr;
}

void set_activate_handler(std::function<void()> handler) {
  delete g_activate;
  g_activate = new std::function<void()>(std::move(handler));
}

void release_single_instance() {
  if (g_app) {
    g_application_set_default(nullptr);
    g_object_unref(g_app);
    g_app = nullptr;
  }
  delete g_activate;
  g_activate = nullptr;
  delete g_command_line;
  g_command_line = nullptr;
  delete g_turn_off;
  g_turn_off = nullptr;
  delete g_show_tab;
  g_show_tab = nullptr;
}

void set_turn_off_handler(std::function<void(const std::string&, const std::string&)> handler) {
  delete g_turn_off;
  g_turn_off = handler ? new std::function<void(const std::string&, const std::string&)>(std::move(handler)) : nullptr;
}

void set_show_tab_handler(std::function<void(const std::string&, const std::string&)> handler) {
  delete g_show_tab;
  g_show_tab = handler ? new std::function<void(const std::string&, const std::string&)>(std::move(handler)) : nullptr;
}

namespace {

// A notification with its body as plain text; null where nobody would show it.
GNotification* new_notification(const std::string& title, const std::string& body) {
  if (!g_app) return nullptr;
  GDBusConnection* bus = g_application_get_dbus_connection(g_app);
  if (!bus) return nullptr;
  // GLib uses org.gtk.Notifications when it is there, else the freedesktop
  // server; with neither it would warn for every notice sent to nobody.
  bool escape = false;
  if (!service_present(bus, "org.gtk.Notifications")) {
    if (!service_present(bus, "org.freedesktop.Notifications")) return nullptr;
    escape = body_reads_markup(bus);
  }
  GNotification* notification = g_notification_new(title.c_str());
  char* escaped = escape ? g_markup_escape_text(body.c_str(), -1) : nullptr;
  g_notification_set_body(notification, escaped ? escaped : body.c_str());
  g_free(escaped);
  return notification;
}

std::string tab_notification_id(const std::string& tab_label) { return "finished-" + tab_label; }

}  // namespace

void send_tab_notification(const std::string& title, const std::string& body, const std::string& window_label,
                           const std::string& tab_label) {
  GNotification* notification = new_notification(title, body);
  if (!notification) return;
  std::string detailed = std::string("app.") + kShowTabAction;
  g_notification_set_default_action_and_target(notification, detailed.c_str(), "(ss)", window_label.c_str(),
                                               tab_label.c_str());
  g_application_send_notification(g_app, tab_notification_id(tab_label).c_str(), notification);
  g_object_unref(notification);
}

void withdraw_tab_notification(const std::string& tab_label) {
  if (g_app) g_application_withdraw_notification(g_app, tab_notification_id(tab_label).c_str());
}

void send_notification(const std::string& title, const std::string& body, const std::optional<TurnOffButton>& button) {
  GNotification* notification = new_notification(title, body);
  if (!notification) return;
  if (button) {
    std::string detailed = std::string("app.") + kTurnOffAction;
    g_notification_add_button_with_target(notification, button->label.c_str(), detailed.c_str(), "(ss)",
                                          button->profile_folder.c_str(), button->origin.c_str());
  }
  g_application_send_notification(g_app, nullptr, notification);
  g_object_unref(notification);
}

std::optional<std::string> user_download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir || !*dir) return std::nullopt;
  return std::string(dir);
}

std::string home_dir() { return g_get_home_dir(); }

}  // namespace talvio::platform::gtk
