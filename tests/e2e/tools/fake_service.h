/* What the tests' fake desktop services share: owning their name on the
 * session bus with one object, saying "ready" on stdout once they do (the
 * tests wait for it), and ending when another process holds the name. */
#pragma once

#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct {
  const char* path;
  GDBusNodeInfo* node;
  GDBusInterfaceVTable vtable;
} FakeService;

static void fake_service_bus_acquired_cb(GDBusConnection* bus, const char* name, gpointer data) {
  (void)name;
  FakeService* service = data;
  g_dbus_connection_register_object(bus, service->path, service->node->interfaces[0], &service->vtable, NULL, NULL,
                                    NULL);
}

static void fake_service_name_acquired_cb(GDBusConnection* bus, const char* name, gpointer data) {
  (void)bus, (void)name, (void)data;
  printf("ready\n");
  fflush(stdout);
}

static void fake_service_name_lost_cb(GDBusConnection* bus, const char* name, gpointer data) {
  (void)bus, (void)data;
  fprintf(stderr, "fake service: cannot own %s\n", name);
  exit(1);
}

/* Owns `name` with the first interface of `xml` at `path`, then runs until killed. */
static int run_fake_service(const char* name, const char* path, const char* xml, GDBusInterfaceVTable vtable) {
  static FakeService service;
  service.path = path;
  service.node = g_dbus_node_info_new_for_xml(xml, NULL);
  service.vtable = vtable;
  g_bus_own_name(G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE, fake_service_bus_acquired_cb,
                 fake_service_name_acquired_cb, fake_service_name_lost_cb, &service, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
