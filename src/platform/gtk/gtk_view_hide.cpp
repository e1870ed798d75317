// Hiding and showing views, also one whose page is in its own full screen.
//
// The engine leaves a page's full screen in steps that each wait for the view
// to draw, and a hidden view never draws: hidden at once, such a view could
// keep its window full screen for good. It stays shown instead, but gone for
// the person, until its page and window have left full screen (bounded).
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// How long the full screen must have been over before the view hides, and
// how long at most it stays out of the way.
constexpr gint64 kSettleUs = 300 * 1000;
constexpr gint64 kLongestUs = 6000 * 1000;

struct PendingHide {
  GtkWindowSystem::State* state = nullptr;
  std::string label;
  WebKitWebView* view = nullptr;  // held, so that no later view can pass for it
  unsigned ticket = 0;
  FullScreenSettling settling;
};

void free_pending_hide(gpointer data) {
  auto* pending = static_cast<PendingHide*>(data);
  g_object_unref(pending->view);
  delete pending;
}

// The view of `pending`, while nothing else has been asked of it since.
ViewRecord* still_waiting(const PendingHide& pending) {
  ViewRecord* record = pending.state->find_view(pending.label);
  if (!record || record->view != pending.view || record->closing) return nullptr;
  if (!record->out_of_the_way || record->hide_ticket != pending.ticket) return nullptr;
  return record;
}

void hide_now(ViewRecord& record) {
  bring_into_the_way(record);
  gtk_widget_hide(widget_of(record));
}

gboolean pending_hide_cb(gpointer data) {
  auto* pending = static_cast<PendingHide*>(data);
  ViewRecord* record = still_waiting(*pending);
  if (!record) return G_SOURCE_REMOVE;
  if (!pending->settling.done(*record)) return G_SOURCE_CONTINUE;
  hide_now(*record);
  return G_SOURCE_REMOVE;
}

void hide_when_full_screen_over(ViewRecord& record) {
  if (record.out_of_the_way) return;  // already waiting
  put_out_of_the_way(record);
  record.out_of_the_way = true;
  auto* pending = new PendingHide{record.state, record.label, WEBKIT_WEB_VIEW(g_object_ref(record.view)),
                                  ++record.hide_ticket, FullScreenSettling::from_now(kSettleUs, kLongestUs)};
  g_timeout_add_full(G_PRIORITY_DEFAULT, kFullScreenCheckMs, pending_hide_cb, pending, free_pending_hide);
}

bool full_screen_over(const ViewRecord& record) {
  const WindowRecord* window = record.state->find_window(record.window_label);
  return !record.page_full_screen && !(window && window->fullscreen);
}

}  // namespace

FullScreenSettling FullScreenSettling::from_now(gint64 settle_us, gint64 longest_us) {
  return {settle_us, g_get_monotonic_time() + longest_us, 0};
}

bool FullScreenSettling::done(const ViewRecord& record) {
  const gint64 now = g_get_monotonic_time();
  if (!full_screen_over(record)) {
    over_since = 0;
  } else if (over_since == 0) {
    over_since = now;
  }
  const bool settled = over_since != 0 && now - over_since >= settle_us;
  return settled || now >= deadline;
}

// See-through, insensitive and passing the pointer through, or ordinary again.
static void set_out_of_the_way(ViewRecord& record, bool away) {
  GtkWidget* widget = GTK_WIDGET(record.view);
  gtk_widget_set_opacity(widget, away ? 0 : 1);
  gtk_widget_set_sensitive(widget, !away);
  if (WindowRecord* window = record.state->find_window(record.window_label)) {
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(window->overlay), widget, away);
  }
}

void put_out_of_the_way(ViewRecord& record) {
  set_out_of_the_way(record, true);
  gtk_widget_show(GTK_WIDGET(record.view));
}

void bring_into_the_way(ViewRecord& record) {
  if (!record.out_of_the_way) return;
  record.out_of_the_way = false;
  ++record.hide_ticket;
  set_out_of_the_way(record, false);
}

void hide_view(ViewRecord& record) {
  if (record.closing) return;  // out of the way already, until it goes
  if (record.view && record.page_full_screen) return hide_when_full_screen_over(record);
  if (record.view) bring_into_the_way(record);
  gtk_widget_hide(widget_of(record));
}

void show_view(ViewRecord& record) {
  if (record.closing) return;
  if (record.view) bring_into_the_way(record);
  gtk_widget_show(widget_of(record));
}

bool shown_to_the_person(const ViewRecord& record) {
  return gtk_widget_get_visible(widget_of(record)) && !record.out_of_the_way;
}

}  // namespace talvio::platform::gtk
