// Resize bands of frameless windows: invisible strips along the edges and
// corners that show the matching cursor and hand a press to the window
// manager's resize drag. They lie above the web views, and are hidden while
// the window is maximised or full screen, where resizing means nothing.
#include <algorithm>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr int kBand = 6;     // logical pixels along each edge
constexpr int kCorner = 12;  // a corner square is easier to hit than the band

struct EdgeSpec {
  GdkWindowEdge edge;
  const char* cursor;
};

// Edges first, corners last, so that a corner lies above the edges it meets.
constexpr EdgeSpec kEdges[] = {
    {GDK_WINDOW_EDGE_NORTH, "n-resize"},         {GDK_WINDOW_EDGE_SOUTH, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, "w-resize"},          {GDK_WINDOW_EDGE_EAST, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize"},   {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize"},   {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize"},
};

GdkRectangle edge_rect(GdkWindowEdge edge, int width, int height) {
  const int c = std::min({kCorner, width / 2, height / 2});
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH: return {c, 0, width - 2 * c, kBand};
    case GDK_WINDOW_EDGE_SOUTH: return {c, height - kBand, width - 2 * c, kBand};
    case GDK_WINDOW_EDGE_WEST: return {0, c, kBand, height - 2 * c};
    case GDK_WINDOW_EDGE_EAST: return {width - kBand, c, kBand, height - 2 * c};
    case GDK_WINDOW_EDGE_NORTH_WEST: return {0, 0, c, c};
    case GDK_WINDOW_EDGE_NORTH_EAST: return {width - c, 0, c, c};
    case GDK_WINDOW_EDGE_SOUTH_WEST: return {0, height - c, c, c};
    case GDK_WINDOW_EDGE_SOUTH_EAST: return {width - c, height - c, c, c};
  }
  return {0, 0, 1, 1};
}

GdkWindowEdge edge_of(GtkWidget* band) {
  return static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(band), "talvio-edge")) - 1);
}

// The band has no window of its own: its parent is the overlay's window for
// this one child, which covers exactly the band.
void band_realized_cb(GtkWidget* band, gpointer data) {
  GdkWindow* window = gtk_widget_get_window(band);
  if (!window) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), static_cast<const char*>(data));
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

gboolean band_pressed_cb(GtkWidget* band, GdkEventButton* event, gpointer data) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto* record = static_cast<WindowRecord*>(data);
  gtk_window_begin_resize_drag(record->window, edge_of(band), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

void add_resize_edges(WindowRecord& record) {
  for (const auto& band_kind : kEdges) {
    GtkWidget* band = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(band), FALSE);
    gtk_widget_add_events(band, GDK_BUTTON_PRESS_MASK);
    g_object_set_data(G_OBJECT(band), "talvio-edge", GINT_TO_POINTER(band_kind.edge + 1));
    g_signal_connect(band, "realize", G_CALLBACK(band_realized_cb), const_cast<char*>(band_kind.cursor));
    g_signal_connect(band, "button-press-event", G_CALLBACK(band_pressed_cb), &record);
    gtk_overlay_add_overlay(GTK_OVERLAY(record.overlay), band);
    record.edges.push_back(band);
  }
}

void raise_resize_edges(WindowRecord& record) {
  for (GtkWidget* band : record.edges) gtk_overlay_reorder_overlay(GTK_OVERLAY(record.overlay), band, -1);
}

void update_resize_edges(WindowRecord& record) {
  const bool shown = !record.maximized && !record.fullscreen;
  for (GtkWidget* band : record.edges) gtk_widget_set_visible(band, shown);
}

bool resize_edges_shown(const WindowRecord& record) {
  return std::any_of(record.edges.begin(), record.edges.end(), [](GtkWidget* band) {
    return gtk_widget_get_visible(band) != 0;
  });
}

bool place_resize_edge(WindowRecord& record, GtkWidget* widget, GdkRectangle* allocation) {
  if (!g_object_get_data(G_OBJECT(widget), "talvio-edge")) return false;
  GtkAllocation whole;
  gtk_widget_get_allocation(record.overlay, &whole);
  GdkRectangle rect = edge_rect(edge_of(widget), whole.width, whole.height);
  *allocation = {rect.x, rect.y, std::max(rect.width, 1), std::max(rect.height, 1)};
  return true;
}

}  // namespace talvio::platform::gtk
