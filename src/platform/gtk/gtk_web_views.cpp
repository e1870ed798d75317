// Child web views: creation, the bridge of local views, page callbacks and
// script evaluation.
#include <cstdio>
#include <utility>

#include "common/startup_trace.h"
#include "platform/containment.h"
#include "platform/gtk/gtk_state.h"
#include "platform/local_scheme.h"
#include "platform/page_api.h"
#include "platform/page_trace.h"

namespace talvio::platform::gtk {
namespace {

// A reply kept until a worker has the answer; settled on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void settle(PendingReply* pending, const BridgeOutcome& outcome) {
  std::string text = reply_text(outcome.ok, outcome.value, outcome.error);
  JSCValue* value = jsc_value_new_string(pending->context, text.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string out;
  if (value && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    out = text ? text : "";
    g_free(text);
  }
  if (value) g_object_unref(value);
  return out;
}

gboolean bridge_message_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  auto& state = *record->state;
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  std::string kind = jsc_value_is_object(value) ? string_property(value, "kind") : "";
  if ((kind != "command" && kind != "window") || !state.bridge) {
    settle(pending, BridgeOutcome::failure("malformed call"));
    return TRUE;
  }
  BridgeCall call;
  call.kind = kind == "window" ? BridgeCall::Kind::WindowOperation : BridgeCall::Kind::Command;
  call.name = string_property(value, "name");
  call.args_json = string_property(value, "args");
  call.view_label = record->label;
  call.window_label = record->window_label;
  // The engine's current address is already the next page's once a load
  // starts; the committed one is the page that really sent this.
  call.page_uri = record->committed_uri;
  call.navigation_pending = record->navigation_pending;
  auto system_post = [pending](BridgeOutcome outcome) {
    // Called once, from any thread: hand the answer to the main loop.
    post_work([pending, outcome = std::move(outcome)] { settle(pending, outcome); });
  };
  state.bridge(call, system_post);
  return TRUE;
}

void title_changed_cb(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (!record->options.on_title_changed) return;
  const char* title = webkit_web_view_get_title(view);
  record->options.on_title_changed(title ? title : "");
}

void trace_local_load(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: return startup_trace().point("load started");
    case WEBKIT_LOAD_COMMITTED: return startup_trace().point("load committed");
    case WEBKIT_LOAD_FINISHED: return startup_trace().point("load finished");
    default: return;
  }
}

// What was meant for the first page only never reaches a later one.
void drop_first_page_script(ViewRecord& record) {
  if (!record.first_page_script) return;
  if (record.content_manager) webkit_user_content_manager_remove_script(record.content_manager, record.first_page_script);
  webkit_user_script_unref(record.first_page_script);
  record.first_page_script = nullptr;
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (record->local) trace_local_load(event);
  const char* uri = webkit_web_view_get_uri(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      record->navigation_pending = true;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      drop_first_page_script(*record);
      abandon_evaluations(*record, "the page changed before the script answered");
      record->committed_uri = uri ? uri : "";
      record->shown_uri = record->committed_uri;
      record->navigation_pending = false;
      if (record->options.on_load_committed) record->options.on_load_committed(uri ? uri : "");
      break;
    case WEBKIT_LOAD_FINISHED:  // also after a load that failed before committing
      drop_first_page_script(*record);
      record->navigation_pending = false;
      // Moves the page made while it was still loading.
      follow_page_move(*record);
      if (record->options.on_load_finished) record->options.on_load_finished(uri ? uri : "");
      break;
  }
}

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// Local views never leave the local origin, whatever asks (a dropped link, a
// form, a script); site views never reach it, and are redirected only to web
// addresses. This engine asks for a redirect only when its target is a web
// address and refuses the others itself (the load then fails under the
// target: gtk_load_errors shows nothing for it); the rule stands for engines
// that do ask.
gboolean decide_navigation(ViewRecord* record, WebKitPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const ViewKind kind = record->local ? ViewKind::Local : ViewKind::Site;
  const NavigationCause cause =
      action && webkit_navigation_action_is_redirect(action) ? NavigationCause::Redirect : NavigationCause::Request;
  const bool allowed = may_navigate(kind, request_uri(action), cause);
  if (record->state->navigation_observer) record->state->navigation_observer(record->label, request_uri(action), allowed);
  if (allowed) note_navigation_for_downloads(*record, action);
  if (allowed) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A response the engine cannot show is downloaded, through the view's own
// profile (and so with its cookies).
gboolean decide_response(WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
      webkit_response_policy_decision_is_mime_type_supported(response)) {
    return FALSE;  // the engine's own handling (attachments are downloaded)
  }
  webkit_policy_decision_download(decision);
  return TRUE;
}

// A link clicked with the middle button, or with Ctrl, opens in a new tab
// behind this one, as browsers do; only a real click counts.
gboolean open_link_in_new_tab(ViewRecord* record, WebKitPolicyDecision* decision) {
  if (!record->options.on_open_link_in_new_tab) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  if (!action || webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action)) {
    return FALSE;
  }
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const bool ctrl = (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0;
  if (button != GDK_BUTTON_MIDDLE && !(button == GDK_BUTTON_PRIMARY && ctrl)) return FALSE;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  webkit_policy_decision_ignore(decision);
  if (uri && *uri) record->options.on_open_link_in_new_tab(uri);
  return TRUE;
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return decide_response(decision);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (gboolean refused = decide_navigation(static_cast<ViewRecord*>(data), decision)) return refused;
    return open_link_in_new_tab(static_cast<ViewRecord*>(data), decision);
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  // A view that takes pop-ups lets the engine go on to ask for the view.
  if (static_cast<ViewRecord*>(data)->options.on_popup) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (record->options.on_popup) return open_popup(*record, action);
  return nullptr;  // never a second engine window
}

void close_cb(WebKitWebView*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (record->options.on_close) record->options.on_close();
}

void view_destroy_cb(GtkWidget*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  record->state->view_destroyed(record);
}

WebKitWebView* live_local_view(GtkWindowSystem::State& state) {
  for (auto& [label, view] : state.views) {
    if (view->local && view->view) return view->view;
  }
  return nullptr;
}

WebKitSettings* make_settings(GtkWindowSystem::State& state, const WebViewOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  if (!state.hardware_acceleration) {
    // Without a GPU, compositing in software costs about 50 MB per web process.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (options.identity == Identity::Site) apply_site_identity(state, settings);
  // window.open only from a click: the engine refuses the others before
  // asking us, and the new-window handler checks the click again.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (options.page.kind == PageAddress::Kind::Web) apply_site_features(state, settings);
  return settings;
}

void page_trace_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  auto point = parse_page_trace(text ? text : "");
  g_free(text);
  if (point) startup_trace().point_at(point->name, monotonic_from_epoch_ms(point->epoch_ms));
}

// The first local view is the main window's: its page reports its own points.
void add_page_trace(GtkWindowSystem::State& state, WebKitUserContentManager* manager) {
  if (!startup_trace().enabled() || state.page_trace_added) return;
  state.page_trace_added = true;
  const char* allow[] = {"talvio://*/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(page_trace_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  std::string channel(kTraceChannel);
  g_signal_connect(manager, ("script-message-received::" + channel).c_str(), G_CALLBACK(page_trace_cb), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, channel.c_str());
}

WebKitUserScript* local_page_script(const std::string& source) {
  const char* allow[] = {"talvio://*/*", nullptr};
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

WebKitUserContentManager* local_content_manager(ViewRecord& record) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string channel(kBridgeChannel);
  if (!record.options.first_page_script.empty()) {
    record.first_page_script = local_page_script(record.options.first_page_script);
    webkit_user_content_manager_add_script(manager, record.first_page_script);
    record.options.first_page_script.clear();
  }
  WebKitUserScript* script = local_page_script(page_api_script());
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + channel;
  record.message_handler_id =
      g_signal_connect(manager, signal.c_str(), G_CALLBACK(bridge_message_cb), &record);
  record.content_manager = manager;
  add_page_trace(*record.state, manager);
  return manager;
}

// A related view shares its relative's web process; every other site view
// gets one of its own.
unsigned process_group_of(GtkWindowSystem::State& state, const ViewRecord& record, WebKitWebView* related) {
  if (record.local) return 0;
  if (related) {
    if (ViewRecord* relative = state.view_of_widget(GTK_WIDGET(related))) return relative->process_group;
  }
  return ++state.last_process_group;
}

}  // namespace

WebKitWebView* make_engine_view(ViewRecord& record, WebKitWebView* related) {
  auto& state = *record.state;
  const WebViewOptions& options = record.options;
  WebKitWebContext* context = context_for_profile(state, record.profile_folder);
  retain_profile(state, record.profile_folder);
  record.process_group = process_group_of(state, record, related);
  record.holds_profile = true;
  WebKitSettings* settings = make_settings(state, options);
  WebKitUserContentManager* manager =
      record.local ? local_content_manager(record) : webkit_user_content_manager_new();
  GObject* object = related ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                                 "settings", settings, "user-content-manager",
                                                                 manager, nullptr))
                            : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                                 "settings", settings, "user-content-manager",
                                                                 manager, nullptr));
  g_object_unref(settings);
  if (!record.local) g_object_unref(manager);
  record.view = WEBKIT_WEB_VIEW(object);
  startup_trace().point("web view created");
  GtkWidget* widget = GTK_WIDGET(record.view);
  if (options.transparent_background) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(record.view, &clear);
  }
  g_object_set_data(G_OBJECT(widget), "talvio-view", &record);
  g_signal_connect(widget, "notify::title", G_CALLBACK(title_changed_cb), &record);
  g_signal_connect(widget, "load-changed", G_CALLBACK(load_changed_cb), &record);
  g_signal_connect(widget, "decide-policy", G_CALLBACK(decide_policy_cb), &record);
  g_signal_connect(widget, "create", G_CALLBACK(create_cb), &record);
  g_signal_connect(widget, "destroy", G_CALLBACK(view_destroy_cb), &record);
  // A page opened by another may close itself (window.close()).
  if (options.on_close) g_signal_connect(widget, "close", G_CALLBACK(close_cb), &record);
  connect_permission_requests(record);
  connect_view_gestures(record);
  connect_history(record);
  connect_site_notices(record);
  connect_page_tools(record);
  connect_view_life(record);
  connect_print(record);
  connect_page_life(record);
  connect_context_menu(record);
  if (record.local) {
    connect_drops(record);
  } else {
    connect_load_errors(record);
    connect_http_auth(record);
    connect_page_activity(record);
  }
  return record.view;
}

Status add_web_view_now(GtkWindowSystem::State& state, WindowRecord& window, const WebViewOptions& options,
                        WebKitWebView* opener) {
  if (options.label.empty()) return fail("a web view needs a label");
  if (state.views.count(options.label)) return fail("a web view labelled '" + options.label + "' already exists");
  auto record = std::make_unique<ViewRecord>();
  record->state = &state;
  record->label = options.label;
  record->window_label = window.label;
  record->options = options;
  record->local = options.page.kind == PageAddress::Kind::Local;
  record->profile_folder =
      record->local ? state.options.default_profile_folder
                    : options.profile_folder.value_or(state.options.default_profile_folder);
  // Local pages share one web process; every website gets its own, but for
  // a page opened by another, which must reach its opener.
  WebKitWebView* related = record->local ? live_local_view(state) : opener;
  GtkWidget* widget = GTK_WIDGET(make_engine_view(*record, related));

  ViewRecord* raw = record.get();
  state.views[options.label] = std::move(record);
  gtk_overlay_add_overlay(GTK_OVERLAY(window.overlay), widget);
  raise_resize_edges(window);
  raise_notice(window);
  gtk_widget_show(widget);
  // A window opens with the keyboard in its first page, as a browser's does:
  // otherwise no key reaches any page until the person clicks or presses Tab.
  if (!gtk_window_get_focus(window.window)) gtk_widget_grab_focus(widget);
  if (opener) return {};  // the engine loads the opened page itself
  raw->program_load = true;
  const std::string uri =
      raw->local ? local_page_uri(options.page.value) : options.page.value;
  webkit_web_view_load_uri(raw->view, uri.c_str());
  return {};
}

struct Evaluation {
  std::function<void(Result<nlohmann::json>)> done;  // empty once answered
  ViewRecord* record = nullptr;                      // null once abandoned
};

void GtkWindowSystem::State::view_destroyed(ViewRecord* record) {
  if (record->view) disconnect_page_tools(*record);
  forget_drop(*record);
  // The engine still answers scripts the closing page ran; only the record goes.
  for (Evaluation* evaluation : std::exchange(record->evaluations, {})) evaluation->record = nullptr;
  drop_first_page_script(*record);
  if (record->content_manager) {
    g_signal_handler_disconnect(record->content_manager, record->message_handler_id);
    g_object_unref(record->content_manager);
    record->content_manager = nullptr;
  }
  const std::string folder = record->profile_folder;
  const bool held = record->holds_profile;
  views.erase(record->label);
  if (held) release_profile(*this, folder);
}

ViewRecord* GtkWindowSystem::State::view_of_widget(GtkWidget* widget) {
  return static_cast<ViewRecord*>(g_object_get_data(G_OBJECT(widget), "talvio-view"));
}

// The engine never answers a script that was sent to a page which then gave
// way to the next one (or whose process ended): such scripts are answered
// here, so nobody waits for them for ever.
void abandon_evaluations(ViewRecord& record, const std::string& why) {
  for (Evaluation* evaluation : std::exchange(record.evaluations, {})) {
    evaluation->record = nullptr;
    if (auto done = std::exchange(evaluation->done, nullptr)) done(fail(why));
  }
}

namespace {

Result<nlohmann::json> evaluation_result(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::string message = error && error->message ? error->message : "script failed";
    g_clear_error(&error);
    return fail(message);
  }
  nlohmann::json out = nullptr;
  if (!jsc_value_is_undefined(value)) {
    char* json = jsc_value_to_json(value, 0);
    if (json) out = nlohmann::json::parse(json, nullptr, false);
    g_free(json);
    if (out.is_discarded()) out = nullptr;
  }
  g_object_unref(value);
  return out;
}

void evaluation_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  Result<nlohmann::json> answer = evaluation_result(source, result);
  if (evaluation->record) std::erase(evaluation->record->evaluations, evaluation.get());
  if (evaluation->done) evaluation->done(std::move(answer));
}

}  // namespace

void evaluate_now(GtkWindowSystem::State& state, const std::string& label, const std::string& body,
                  std::function<void(Result<nlohmann::json>)> done, const char* world, GVariant* arguments) {
  if (arguments) g_variant_ref_sink(arguments);
  ViewRecord* record = state.find_view(label);
  if (!record || view_away(*record)) {
    if (arguments) g_variant_unref(arguments);
    return done(record ? page_away(label) : no_view(label));
  }
  auto* evaluation = new Evaluation{std::move(done), record};
  record->evaluations.push_back(evaluation);
  webkit_web_view_call_async_javascript_function(record->view, body.c_str(), -1, arguments, world, nullptr,
                                                 nullptr, evaluation_done_cb, evaluation);
  if (arguments) g_variant_unref(arguments);
}

}  // namespace talvio::platform::gtk
