// A page's own moves: the address it shows as it moves within itself, and
// the history entries it adds without the person, which Back goes past.
#include "platform/gtk/gtk_state.h"
#include "platform/page_address.h"

namespace talvio::platform::gtk {
namespace {

// Kept on the engine's own history item, which its list holds while the
// entry exists.
constexpr const char* kPageMade = "talvio-page-made";
// As many as the engine keeps itself.
constexpr std::size_t kDroppedKept = 100;

bool page_made(WebKitBackForwardListItem* item) { return g_object_get_data(G_OBJECT(item), kPageMade) != nullptr; }

WebKitBackForwardListItem* oldest_item(WebKitBackForwardList* list) {
  GList* back = webkit_back_forward_list_get_back_list(list);
  WebKitBackForwardListItem* oldest = back ? static_cast<WebKitBackForwardListItem*>(g_list_last(back)->data)
                                            : webkit_back_forward_list_get_current_item(list);
  g_list_free(back);
  return oldest;
}

// A full history loses its oldest entry to each new one: Back may still need
// to know it, by its address.
void note_dropped_entry(ViewRecord& record, WebKitBackForwardList* list, GList* removed) {
  for (GList* it = removed; it; it = it->next) {
    auto* item = static_cast<WebKitBackForwardListItem*>(it->data);
    if (item != record.oldest_entry) continue;
    const char* uri = webkit_back_forward_list_item_get_uri(item);
    record.dropped.push_front({page_made(item), true, uri ? uri : ""});
    if (record.dropped.size() > kDroppedKept) record.dropped.pop_back();
  }
  record.oldest_entry = oldest_item(list);
}

// A new entry is the person's when they clicked or typed on the page since
// the entry before appeared, or when the program loaded it.
void history_changed_cb(WebKitBackForwardList* list, WebKitBackForwardListItem* added, gpointer removed,
                        gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (added && !record->person_acted && !record->program_load) {
    g_object_set_data(G_OBJECT(added), kPageMade, GINT_TO_POINTER(1));
  }
  if (added) record->program_load = false;
  record->person_acted = false;
  note_dropped_entry(*record, list, static_cast<GList*>(removed));
}

gboolean person_acted_cb(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ViewRecord*>(data)->person_acted = true;
  return FALSE;
}

// Once the page has finished loading, the engine's address changes only as
// the page moves within itself, or for a load that starts (which would then
// be loading).
void uri_changed_cb(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (record->navigation_pending || webkit_web_view_is_loading(view)) return;
  follow_page_move(*record);
}

}  // namespace

void follow_page_move(ViewRecord& record) {
  const char* uri = webkit_web_view_get_uri(record.view);
  if (!uri || record.shown_uri == uri || !moves_within_page(record.shown_uri, uri)) return;
  record.shown_uri = uri;
  if (record.options.on_page_moved) record.options.on_page_moved(record.shown_uri);
}

void connect_history(ViewRecord& record) {
  GtkWidget* widget = GTK_WIDGET(record.view);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(person_acted_cb), &record);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(person_acted_cb), &record);
  g_signal_connect(widget, "touch-event", G_CALLBACK(person_acted_cb), &record);
  g_signal_connect(widget, "notify::uri", G_CALLBACK(uri_changed_cb), &record);
  g_signal_connect(webkit_web_view_get_back_forward_list(record.view), "changed", G_CALLBACK(history_changed_cb),
                   &record);
}

Result<std::string> GtkWindowSystem::committed_uri(const std::string& label) {
  return on_main<Result<std::string>>([&]() -> Result<std::string> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    return view->shown_uri;  // put away or not: the record keeps it
  });
}

Result<std::vector<HistoryEntry>> GtkWindowSystem::back_history(const std::string& label) {
  return on_main<Result<std::vector<HistoryEntry>>>([&]() -> Result<std::vector<HistoryEntry>> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view)) return page_away(label);
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view->view);
    std::vector<HistoryEntry> entries;
    for (int index = 0;; --index) {
      WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, index);
      if (!item) break;
      entries.push_back({page_made(item)});
    }
    entries.insert(entries.end(), view->dropped.begin(), view->dropped.end());
    return entries;
  });
}

Status GtkWindowSystem::go_back_steps(const std::string& label, unsigned steps) {
  return ON_VIEW(label, {
    if (view_away(*view)) return bring_view_back(*view, ComeBackTo::Back), Status{};
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view->view);
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, -static_cast<int>(steps));
    if (!item) return fail("no history entry " + std::to_string(steps) + " back");
    webkit_web_view_go_to_back_forward_list_item(view->view, item);
  });
}

}  // namespace talvio::platform::gtk
