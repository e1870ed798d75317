// Signs that a site page is answering the person: their own input as GTK
// delivers it (a page's scripts cannot make such events), the engine's
// resource loads of the view, and an observer in a script world of ours,
// which the page's scripts cannot see or reach. The observer only counts; the
// program reads it when it wants (no message handler: nothing to call).
#include <gdk/gdkkeysyms.h>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr const char* kActivityWorld = "talvio-activity";

// Counts the person's input events of the kinds that ask for an answer, and
// the characters added to the document. isTrusted: a page's own synthetic
// events do not count.
constexpr const char* kObserverScript = R"JS((() => {
  const counts = { inputs: 0, text: 0 };
  globalThis.talvioActivity = counts;
  const field = (el) => !!el && (el.isContentEditable || el.localName === 'textarea' || el.localName === 'input');
  const button = (el) => !!el && typeof el.closest === 'function' &&
    !!el.closest('button, [role="button"], input[type="submit"], input[type="button"]');
  const count = (test) => (event) => { if (event.isTrusted && test(event)) counts.inputs += 1; };
  addEventListener('keydown', count((e) => e.key === 'Enter' && !e.isComposing && field(e.target)), true);
  addEventListener('click', count((e) => button(e.target)), true);
  addEventListener('paste', count(() => true), true);
  addEventListener('drop', count(() => true), true);
  const added = (records) => {
    for (const record of records) {
      if (record.type === 'characterData') {
        counts.text += Math.max(1, record.target.length - (record.oldValue ? record.oldValue.length : 0));
      } else {
        for (const node of record.addedNodes) counts.text += node.nodeType === 3 ? node.length : 1;
      }
    }
  };
  new MutationObserver(added).observe(document, { childList: true, subtree: true, characterData: true,
                                                   characterDataOldValue: true });
})();)JS";

// The body of the reading: the counters, and whether a visible button's name
// or text begins with "Stop" (looked at only when read).
constexpr const char* kReadScript = R"JS(const counts = globalThis.talvioActivity;
if (!counts) return null;
let stop = false;
for (const el of document.querySelectorAll('button, [role="button"]')) {
  const name = (el.getAttribute('aria-label') || el.textContent || '').trim();
  if (name.startsWith('Stop') && el.getClientRects().length > 0 &&
      (typeof el.checkVisibility !== 'function' || el.checkVisibility({ visibilityProperty: true }))) {
    stop = true;
    break;
  }
}
return { inputs: counts.inputs, text: counts.text, stop };)JS";

void signal_page(ViewRecord& record, const PageSignal& signal) {
  if (!reports_page(record.phase) || !record.options.on_page_signal) return;
  record.options.on_page_signal(signal);
}

// A resource being loaded, followed to its end by its view's label: the
// resource may outlive the view.
struct FollowedLoad {
  GtkWindowSystem::State* state = nullptr;
  std::string label;
  std::uint64_t id = 0;
  bool ended = false;
};

void load_ended_cb(WebKitWebResource*, gpointer data) {
  auto* load = static_cast<FollowedLoad*>(data);
  if (std::exchange(load->ended, true)) return;  // a failed load also reports its finish
  if (ViewRecord* record = load->state->find_view(load->label)) {
    signal_page(*record, {PageSignal::Kind::RequestFinished, load->id});
  }
}

void load_failed_cb(WebKitWebResource* resource, GError*, gpointer data) { load_ended_cb(resource, data); }

void forget_load_cb(gpointer data) { delete static_cast<FollowedLoad*>(data); }

void resource_load_started_cb(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  // A page of its own coming in is not an answer inside one.
  if (record->navigation_pending || webkit_web_view_get_main_resource(view) == resource) return;
  auto* load = new FollowedLoad{record->state, record->label, ++record->state->last_request_id};
  // One reference to the load for both signals; the second to come frees it.
  g_signal_connect(resource, "failed", G_CALLBACK(load_failed_cb), load);
  g_signal_connect_data(resource, "finished", G_CALLBACK(load_ended_cb), load,
                        reinterpret_cast<GClosureNotify>(reinterpret_cast<void (*)()>(forget_load_cb)),
                        G_CONNECT_DEFAULT);
  signal_page(*record, {PageSignal::Kind::RequestStarted, load->id});
}

bool asks_for_answer(const GdkEventKey* key) {
  const bool ctrl = (key->state & GDK_CONTROL_MASK) != 0;
  const bool shift = (key->state & GDK_SHIFT_MASK) != 0;
  switch (key->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return true;
    case GDK_KEY_v:
    case GDK_KEY_V:
      return ctrl;  // paste
    case GDK_KEY_Insert:
      return shift;
    default:
      return false;
  }
}

gboolean activity_key_cb(GtkWidget*, GdkEventKey* key, gpointer data) {
  if (asks_for_answer(key)) signal_page(*static_cast<ViewRecord*>(data), {PageSignal::Kind::Input});
  return FALSE;
}

gboolean activity_button_cb(GtkWidget*, GdkEventButton* button, gpointer data) {
  if (button->type == GDK_BUTTON_PRESS && button->button == 1) {
    signal_page(*static_cast<ViewRecord*>(data), {PageSignal::Kind::Input});
  }
  return FALSE;
}

gboolean activity_drop_cb(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  signal_page(*static_cast<ViewRecord*>(data), {PageSignal::Kind::Input});
  return FALSE;
}

void add_observer(WebKitWebView* view) {
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kObserverScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kActivityWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

Result<PageObserverCounts> counts_from(const Result<nlohmann::json>& answer) {
  if (!answer) return fail(answer.error());
  const nlohmann::json& value = answer.value();
  if (!value.is_object()) return fail("the page has no observer");
  PageObserverCounts counts;
  auto number = [&](const char* name) -> std::uint64_t {
    auto it = value.find(name);
    return it != value.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
  };
  counts.inputs = number("inputs");
  counts.text_added = number("text");
  auto stop = value.find("stop");
  counts.stop_shown = stop != value.end() && stop->is_boolean() && stop->get<bool>();
  return counts;
}

}  // namespace

void connect_page_activity(ViewRecord& record) {
  if (!record.options.on_page_signal) return;
  add_observer(record.view);
  GtkWidget* widget = GTK_WIDGET(record.view);
  g_signal_connect(record.view, "resource-load-started", G_CALLBACK(resource_load_started_cb), &record);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(activity_key_cb), &record);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(activity_button_cb), &record);
  g_signal_connect(widget, "drag-drop", G_CALLBACK(activity_drop_cb), &record);
}

void GtkWindowSystem::read_page_observer(const std::string& label,
                                         std::function<void(Result<PageObserverCounts>)> done) {
  auto read = [this, label, done = std::move(done)]() mutable {
    ViewRecord* record = state_->find_view(label);
    if (!record || !record->options.on_page_signal) return done(fail("the page has no observer"));
    evaluate_now(*state_, label, kReadScript,
                 [done = std::move(done)](Result<nlohmann::json> answer) { done(counts_from(answer)); },
                 kActivityWorld);
  };
  if (on_main_thread()) return read();
  post_to_main(std::move(read));
}

Status GtkWindowSystem::set_urgent(const std::string& label, bool urgent) {
  return on_main<Status>([&]() -> Status {
    auto it = state_->windows.find(label);
    if (it == state_->windows.end()) return no_window(label);
    gtk_window_set_urgency_hint(it->second->window, urgent);
    return {};
  });
}

}  // namespace talvio::platform::gtk
