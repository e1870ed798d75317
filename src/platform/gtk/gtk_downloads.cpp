// Downloads of every web profile: the engine writes into the partial file
// that the download hooks chose and reports how it ended.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

struct DownloadRecord {
  explicit DownloadRecord(GtkWindowSystem::State* state_) : state(state_) {}
  GtkWindowSystem::State* state = nullptr;
  uint64_t id = 0;
  bool reserved = false;
  bool failed = false;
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
  if (ViewRecord* view = state.find_view(record.view_label); view && view->downloads > 0) --view->downloads;
  release_profile(state, record.profile_folder);
}

gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  const auto& hooks = record->state->download_hooks;
  auto start = hooks.begin ? hooks.begin(suggested ? suggested : "") : Result<DownloadStart>(fail("no downloads"));
  if (!start) {
    g_printerr("talvio: download refused: %s\n", start.error().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  record->id = start->id;
  record->reserved = true;
  webkit_download_set_destination(download, start->partial_path.c_str());
  return TRUE;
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

void download_started_cb(WebKitWebContext* context, WebKitDownload* download, gpointer data) {
  auto* record = new DownloadRecord(static_cast<GtkWindowSystem::State*>(data));
  auto& state = *record->state;
  record->profile_folder = profile_of_context(context);
  retain_profile(state, record->profile_folder);
  if (WebKitWebView* web_view = webkit_download_get_web_view(download)) {
    if (ViewRecord* view = state.view_of_widget(GTK_WIDGET(web_view))) {
      record->view_label = view->label;
      ++view->downloads;
    }
  }
  g_object_set_data_full(G_OBJECT(download), "talvio-download", record, delete_record);
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), record);
  g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), record);
  g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), record);
}

}  // namespace

void connect_downloads(GtkWindowSystem::State& state, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(download_started_cb), &state);
}

void GtkWindowSystem::set_download_hooks(DownloadHooks hooks) {
  on_main<bool>([&] {
    state_->download_hooks = std::move(hooks);
    return true;
  });
}

}  // namespace talvio::platform::gtk
