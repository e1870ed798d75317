// Closing views whose page has been in its own full screen.
//
// The engine carries a page's full screen through over a while, each step
// waiting for the view to draw (a view that is hidden never does); it ends
// such a wait when the page's web process answers or goes, and then reaches
// for the view. Had the view gone meanwhile, the program ends with SIGSEGV.
// So the web process ends first, while the view is still there, which ends
// every wait at once. A process that other views' pages still use cannot
// end: such a view stays, see-through, until its page has left full screen
// and the engine has had time to finish.
#include <functional>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// How long a view that keeps its web process stays after its page and
// window left full screen, and how long at most in all.
constexpr gint64 kSettleUs = 1500 * 1000;
constexpr gint64 kLongestUs = 5000 * 1000;

bool engine_may_need(const ViewRecord& record) { return record.view && record.been_full_screen; }

// Whether a view that is not `going` shows a page of `record`'s web process.
bool process_shared(const ViewRecord& record, const std::function<bool(const ViewRecord&)>& going) {
  if (record.process_group == 0) return true;  // the local pages' one process
  for (const auto& [label, other] : record.state->views) {
    if (other.get() == &record || !other->view || going(*other)) continue;
    if (other->process_group == record.process_group) return true;
  }
  return false;
}

void end_web_process_first(ViewRecord& record) {
  record.closing = true;
  webkit_web_view_terminate_web_process(record.view);
}

// Only what places the view stays: nothing of its page reaches the program.
WebViewOptions quiet_options(const WebViewOptions& options) {
  WebViewOptions quiet;
  quiet.label = options.label;
  quiet.page = options.page;
  quiet.identity = options.identity;
  quiet.profile_folder = options.profile_folder;
  quiet.bounds = options.bounds;
  quiet.fill_window = options.fill_window;
  quiet.transparent_background = options.transparent_background;
  return quiet;
}

struct PendingClose {
  GtkWindowSystem::State* state = nullptr;
  std::string label;
  WebKitWebView* view = nullptr;  // held, so that no later view can pass for it
  FullScreenSettling settling;
};

void free_pending_close(gpointer data) {
  auto* pending = static_cast<PendingClose*>(data);
  g_object_unref(pending->view);
  delete pending;
}

gboolean pending_close_cb(gpointer data) {
  auto* pending = static_cast<PendingClose*>(data);
  ViewRecord* record = pending->state->find_view(pending->label);
  if (!record || record->view != pending->view) return G_SOURCE_REMOVE;  // it went with its window
  if (!pending->settling.done(*record)) return G_SOURCE_CONTINUE;
  gtk_widget_destroy(GTK_WIDGET(record->view));
  return G_SOURCE_REMOVE;
}

void close_later(ViewRecord& record) {
  if (record.closing) return;  // already on its way
  record.closing = true;
  record.options = quiet_options(record.options);
  put_out_of_the_way(record);
  if (record.page_full_screen) ask_page_to_leave_full_screen(record.view);
  auto* pending = new PendingClose{record.state, record.label, WEBKIT_WEB_VIEW(g_object_ref(record.view)),
                                   FullScreenSettling::from_now(kSettleUs, kLongestUs)};
  g_timeout_add_full(G_PRIORITY_DEFAULT, kFullScreenCheckMs, pending_close_cb, pending, free_pending_close);
}

}  // namespace

void close_engine_view(ViewRecord& record) {
  if (!engine_may_need(record)) return gtk_widget_destroy(widget_of(record));
  if (process_shared(record, [&](const ViewRecord& other) { return &other == &record; })) return close_later(record);
  end_web_process_first(record);
  gtk_widget_destroy(GTK_WIDGET(record.view));
}

void settle_views_of_window(WindowRecord& window) {
  const auto in_window = [&](const ViewRecord& view) { return view.window_label == window.label; };
  for (auto& [label, record] : window.state->views) {
    if (!in_window(*record) || !engine_may_need(*record)) continue;
    // Pop-ups open in their opener's window: a process that also serves a
    // view elsewhere is not expected, and such a view goes as it would have.
    if (!process_shared(*record, in_window)) end_web_process_first(*record);
  }
}

}  // namespace talvio::platform::gtk
