// A page's life apart from its view: what it is doing (sound, capture,
// downloads), ending its web process and how that ended, its history and
// scroll position, and the memory ceiling of web processes.
#include <cmath>

#include "platform/error_page.h"
#include "platform/gtk/gtk_state.h"
#include "platform/local_scheme.h"

namespace talvio::platform::gtk {
namespace {

// Scripts of ours run in a world of their own: a page cannot replace what
// they call there.
constexpr const char* kToolsWorld = "talvio-tools";

bool capturing(WebKitWebView* view) {
  return webkit_web_view_get_microphone_capture_state(view) != WEBKIT_MEDIA_CAPTURE_STATE_NONE ||
         webkit_web_view_get_camera_capture_state(view) != WEBKIT_MEDIA_CAPTURE_STATE_NONE ||
         webkit_web_view_get_display_capture_state(view) != WEBKIT_MEDIA_CAPTURE_STATE_NONE;
}

WebProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return WebProcessEnd::MemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return WebProcessEnd::OnPurpose;
    case WEBKIT_WEB_PROCESS_CRASHED: break;
  }
  return WebProcessEnd::Crashed;
}

// Our own pages always come back: a window has no controls but its top bar.
// Their own page is loaded, never anything else; a process that keeps ending
// waits a while first (platform/recovery.h).
void recover_local_page(ViewRecord& record, WebProcessEnd why) {
  const auto pause = record.recovery.pause_after_end(LocalRecovery::Clock::now());
  std::string uri = is_local_uri(record.committed_uri) ? record.committed_uri : local_page_uri(record.options.page.value);
  g_printerr("talvio: the web process of %s %s; loading its page again in %lld ms\n", record.label.c_str(),
             web_process_end_text(why), static_cast<long long>(pause.count()));
  post_work(
      [state = record.state, label = record.label, uri = std::move(uri)] {
        if (ViewRecord* record = state->find_view(label)) webkit_web_view_load_uri(record->view, uri.c_str());
      },
      static_cast<guint>(pause.count()));
}

void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (!reports_page(record->phase)) return step_view(*record, ViewStep::EngineDone);  // on its way out
  const WebProcessEnd why = end_of(reason);
  if (why == WebProcessEnd::MemoryLimit) {
    g_printerr("talvio: the page in %s used more memory than allowed; its web process was ended\n",
               record->label.c_str());
  }
  if (record->local && why != WebProcessEnd::OnPurpose) recover_local_page(*record, why);
  // No page runs in the view until the next one commits: nothing may call
  // the bridge meanwhile, and scripts sent to the old page get their answer.
  abandon_evaluations(*record, "the page's web process ended");
  record->committed_uri.clear();
  record->navigation_pending = false;
  if (record->options.on_web_process_ended) record->options.on_web_process_ended(why);
}

struct ScrollRead {
  std::function<void(Result<ScrollPosition>)> done;
};

void scroll_read_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScrollRead> read(static_cast<ScrollRead*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::string message = error && error->message ? error->message : "no scroll position";
    g_clear_error(&error);
    return read->done(fail(message));
  }
  ScrollPosition position;
  if (jsc_value_is_array(value)) {
    JSCValue* x = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* y = jsc_value_object_get_property_at_index(value, 1);
    position = {jsc_value_to_double(x), jsc_value_to_double(y)};
    g_object_unref(x);
    g_object_unref(y);
  }
  g_object_unref(value);
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) position = {};
  read->done(position);
}

}  // namespace

void connect_page_life(ViewRecord& record) {
  g_signal_connect(record.view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), &record);
}

WebKitMemoryPressureSettings* memory_pressure_settings(const GtkOptions& options) {
  if (options.web_memory_limit_mb == 0) return nullptr;
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, options.web_memory_limit_mb);
  // Past the limit the page is ended; below it the engine frees what it can.
  webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
  if (options.memory_poll_interval_s > 0) {
    webkit_memory_pressure_settings_set_poll_interval(settings, options.memory_poll_interval_s);
  }
  return settings;
}


Result<PageActivity> GtkWindowSystem::page_activity(const std::string& label) {
  return on_main<Result<PageActivity>>([&]() -> Result<PageActivity> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view)) return PageActivity{false, false, view->downloads};
    return PageActivity{webkit_web_view_is_playing_audio(view->view) != 0, capturing(view->view), view->downloads};
  });
}

Status GtkWindowSystem::end_web_process(const std::string& label) {
  return on_main<Status>([&]() -> Status {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    return put_view_away(*view);
  });
}

Status GtkWindowSystem::show_memory_page(const std::string& label, const std::string& address) {
  return ON_VIEW(label, {
    if (view->local) return fail("a local page comes back on its own");
    if (view_away(*view)) return page_away(label);
    // Under the page's address: the bar keeps showing it, and Reload loads it.
    const std::string html = memory_page_html(address, page_nonce());
    webkit_web_view_load_alternate_html(view->view, html.c_str(), address.c_str(), address.c_str());
  });
}

Result<HistoryPosition> GtkWindowSystem::history_position(const std::string& label) {
  return on_main<Result<HistoryPosition>>([&]() -> Result<HistoryPosition> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view)) return view->away->history;
    return history_of(view->view);
  });
}

void GtkWindowSystem::scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) {
  post_to_main([this, label, done = std::move(done)]() mutable {
    ViewRecord* view = state_->find_view(label);
    if (!view) return done(no_view(label));
    if (view_away(*view)) return done(page_away(label));
    webkit_web_view_evaluate_javascript(view->view, "[window.scrollX, window.scrollY]", -1, kToolsWorld, nullptr,
                                        nullptr, scroll_read_cb, new ScrollRead{std::move(done)});
  });
}

Status GtkWindowSystem::scroll_to(const std::string& label, ScrollPosition position) {
  return ON_VIEW(label, {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return fail("not a scroll position");
    if (view_away(*view)) return page_away(label);
    // The serialiser writes numbers alike in every locale.
    const std::string script = "window.scrollTo(..." + nlohmann::json::array({position.x, position.y}).dump() + ")";
    webkit_web_view_evaluate_javascript(view->view, script.c_str(), -1, kToolsWorld, nullptr, nullptr, nullptr,
                                        nullptr);
  });
}


}  // namespace talvio::platform::gtk
