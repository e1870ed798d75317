// Downloads of every web profile: the engine writes into the partial file
// that the download hooks chose and reports how it ended.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

struct DownloadRecord {
  DownloadRecord(GtkWindowSystem::State* state_, WebKitDownload* download_) : state(state_), download(download_) {}
  GtkWindowSystem::State* state = nullptr;
  WebKitDownload* download = nullptr;
  uint64_t id = 0;
  bool reserved = false;
  bool failed = false;
  DownloadBegun begun;  // who started it, filled in at the start
  // Who started it: a running download keeps its tab awake and its
  // profile's context alive.
  std::string view_label;
  std::string profile_folder;
  bool running = true;
};

void download_ended(DownloadRecord& record) {
  if (!record.running) return;
  record.running = false;
  auto& state = *record.state;
  std::erase(state.running_downloads, record.download);
  if (ViewRecord* view = state.find_view(record.view_label); view && view->downloads > 0) --view->downloads;
  release_profile(state, record.profile_folder);
}

// Navigations a site view's pages asked for lately, and whether each came
// from the person: a download is matched to the one that led to it.
struct RecentNavigations {
  static constexpr size_t kKept = 64;
  std::deque<std::pair<std::string, bool>> entries;  // address, user gesture
};

constexpr const char* kNavigationsKey = "talvio-navigations";

void delete_navigations(gpointer data) { delete static_cast<RecentNavigations*>(data); }

// Whether the navigation to `uri` came from a click or key press; an
// address no navigation asked for (a redirect's end, the context menu's
// "Download Linked File") counts as the page's own.
bool take_user_gesture(WebKitWebView* view, const std::string& uri) {
  auto* recent = static_cast<RecentNavigations*>(g_object_get_data(G_OBJECT(view), kNavigationsKey));
  if (!recent) return false;
  for (auto it = recent->entries.begin(); it != recent->entries.end(); ++it) {
    if (it->first != uri) continue;
    bool gesture = it->second;
    recent->entries.erase(it);
    return gesture;
  }
  return false;
}

// The engine is told on the main loop, whichever thread answered.
struct DestinationAnswer {
  WebKitDownload* download;
  Result<DownloadStart> start;
};

void settle_destination(WebKitDownload* download, const Result<DownloadStart>& start) {
  auto* record = static_cast<DownloadRecord*>(g_object_get_data(G_OBJECT(download), "talvio-download"));
  if (!start) {
    g_printerr("talvio: download refused: %s\n", start.error().c_str());
    webkit_download_cancel(download);
    return;
  }
  if (!record || record->failed || !record->running) {
    // Cancelled while it waited: the reservation goes at once.
    if (record && record->state->download_hooks.failed) record->state->download_hooks.failed(start->id, "cancelled");
    return;
  }
  record->id = start->id;
  record->reserved = true;
  webkit_download_set_destination(download, start->partial_path.c_str());
}

gboolean settle_destination_cb(gpointer data) {
  auto* answer = static_cast<DestinationAnswer*>(data);
  settle_destination(answer->download, answer->start);
  g_object_unref(answer->download);
  delete answer;
  return G_SOURCE_REMOVE;
}

gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  const auto& hooks = record->state->download_hooks;
  if (!hooks.begin) {
    settle_destination(download, fail("no downloads"));
    return TRUE;
  }
  record->begun.suggested_name = suggested ? suggested : "";
  const std::thread::id main_thread = record->state->main_thread;
  g_object_ref(download);
  hooks.begin(record->begun, [download, main_thread](Result<DownloadStart> start) {
    if (std::this_thread::get_id() == main_thread) {
      settle_destination(download, start);
      g_object_unref(download);
    } else {
      g_idle_add(settle_destination_cb, new DestinationAnswer{download, std::move(start)});
    }
  });
  return TRUE;  // the destination is set once the answer is in
}

void download_failed_cb(WebKitDownload*, GError* error, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  if (!record->reserved || record->failed) return;
  record->failed = true;
  if (record->state->download_hooks.failed) {
    record->state->download_hooks.failed(record->id, error && error->message ? error->message : "");
  }
}

// Also emitted after "failed".
void download_finished_cb(WebKitDownload*, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  download_ended(*record);
  if (!record->reserved || record->failed) return;
  record->reserved = false;
  if (record->state->download_hooks.finished) record->state->download_hooks.finished(record->id);
}

void delete_record(gpointer data) { delete static_cast<DownloadRecord*>(data); }

void note_who_started(DownloadRecord& record, ViewRecord& view, WebKitDownload* download) {
  DownloadBegun& begun = record.begun;
  begun.view_label = view.label;
  begun.origin = origin_of_uri(view.committed_uri);
  begun.profile_folder = record.profile_folder;
  begun.window_label = view.window_label;
  if (WindowRecord* window = record.state->find_window(view.window_label)) {
    const char* title = gtk_window_get_title(window->window);
    begun.window_title = title ? title : "";
  }
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  begun.user_gesture = view.view && uri && take_user_gesture(view.view, uri);
}

void download_started_cb(WebKitWebContext* context, WebKitDownload* download, gpointer data) {
  auto* record = new DownloadRecord(static_cast<GtkWindowSystem::State*>(data), download);
  auto& state = *record->state;
  state.running_downloads.push_back(download);
  record->profile_folder = profile_of_context(context);
  retain_profile(state, record->profile_folder);
  if (WebKitWebView* web_view = webkit_download_get_web_view(download)) {
    if (ViewRecord* view = state.view_of_widget(GTK_WIDGET(web_view))) {
      record->view_label = view->label;
      ++view->downloads;
      note_who_started(*record, *view, download);
    }
  }
  g_object_set_data_full(G_OBJECT(download), "talvio-download", record, delete_record);
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), record);
  g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), record);
  g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), record);
}

}  // namespace

void note_navigation_for_downloads(ViewRecord& record, WebKitNavigationAction* action) {
  if (record.local || !record.view || !action) return;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !*uri) return;
  auto* recent = static_cast<RecentNavigations*>(g_object_get_data(G_OBJECT(record.view), kNavigationsKey));
  if (!recent) {
    recent = new RecentNavigations;
    g_object_set_data_full(G_OBJECT(record.view), kNavigationsKey, recent, delete_navigations);
  }
  recent->entries.emplace_back(uri, webkit_navigation_action_is_user_gesture(action) != 0);
  if (recent->entries.size() > RecentNavigations::kKept) recent->entries.pop_front();
}

void connect_downloads(GtkWindowSystem::State& state, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(download_started_cb), &state);
}

void GtkWindowSystem::cancel_downloads() {
  on_main<bool>([&] {
    // Cancelling ends each at once, and it leaves the list then.
    auto running = state_->running_downloads;
    for (WebKitDownload* download : running) webkit_download_cancel(download);
    return true;
  });
}

void GtkWindowSystem::set_download_hooks(DownloadHooks hooks) {
  on_main<bool>([&] {
    state_->download_hooks = std::move(hooks);
    return true;
  });
}

}  // namespace talvio::platform::gtk
