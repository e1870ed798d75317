/* The engine's floor for the start-up and memory benchmarks: a GTK window
 * with one web view for each address, each view in a web profile of its own,
 * with the engine settings the program gives its own views (web process
 * sandbox on when a session bus is there, no hardware acceleration without a
 * render node, the default web profile's cache model, a data folder on disk).
 * Not part of the program: it only shows what a start, or a number of
 * profiles, costs before any of the program's own work.
 *   bare_engine <address> <data folder> [<address> <data folder>]...
 * The start-up benchmark times one window by the page's own load event; the
 * memory benchmark measures several, as the program's tool windows are. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean has_render_node(void) {
  GDir* dir = g_dir_open("/dev/dri", 0, NULL);
  if (!dir) return FALSE;
  gboolean found = FALSE;
  const char* name;
  while ((name = g_dir_read_name(dir))) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

static WebKitWebContext* make_context(const char* folder) {
  char* cache = g_build_filename(folder, "cache", NULL);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", folder, "base-cache-directory", cache, NULL);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  /* As the program's: a sandbox needs a session bus to reach. */
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  return context;
}

static void destroy_cb(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
  gtk_main_quit();
}

static void open_window(const char* address, const char* folder) {
  g_mkdir_with_parents(folder, 0700);
  WebKitWebContext* context = make_context(folder);
  WebKitSettings* settings = webkit_settings_new();
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(destroy_cb), NULL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
  g_object_unref(settings);
  /* The context lives as long as the program, as the program's profiles do. */
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    g_printerr("usage: bare_engine <address> <data folder> [<address> <data folder>]...\n");
    return 2;
  }
  gdk_set_allowed_backends("x11,*");
  gtk_init(&argc, &argv);
  for (int i = 1; i + 1 < argc; i += 2) open_window(argv[i], argv[i + 1]);
  gtk_main();
  return 0;
}
