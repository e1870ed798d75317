// Main-thread state of the GTK window system. Only this folder includes it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/gtk_window_system.h"
#include "common/guarded.h"
#include "platform/recovery.h"
#include "platform/view_life.h"

namespace talvio::platform::gtk {

// The notice drawn over a window (gtk_notice.cpp), made when first shown.
struct NoticeWidgets {
  GtkWidget* box = nullptr;
  GtkWidget* title = nullptr;
  GtkWidget* detail = nullptr;
  unsigned ticket = 0;  // tells the latest showing from earlier ones
  unsigned shown = 0;   // how many times it was shown
};

struct WindowRecord {
  GtkWindowSystem::State* state = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  GtkWidget* overlay = nullptr;
  WindowOptions options;
  WindowEventHandler handler;
  KeyHandler key_handler;
  Size last_size;
  int last_scale = 1;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool mapped = false;
  bool obscured = false;  // wholly covered, as far as the X server tells
  bool in_sight = false;
  std::vector<GtkWidget*> edges;  // resize bands of a frameless window
  NoticeWidgets notice;
};

struct Evaluation;
struct ViewRecord;

// A wait, looked at every kFullScreenCheckMs, for a page's full screen and
// its window's to have been over for a while, at most until a deadline.
inline constexpr guint kFullScreenCheckMs = 100;
struct FullScreenSettling {
  gint64 settle_us = 0;
  gint64 deadline = 0;
  gint64 over_since = 0;  // when the page and its window were first seen out of full screen
  static FullScreenSettling from_now(gint64 settle_us, gint64 longest_us);
  // Whether the wait is over at this look: settled, or out of time.
  bool done(const ViewRecord& record);
};

struct ViewRecord {
  GtkWindowSystem::State* state = nullptr;
  std::string label;
  std::string window_label;
  WebKitWebView* view = nullptr;
  WebViewOptions options;
  bool local = false;
  WebKitUserContentManager* content_manager = nullptr;
  WebKitUserScript* first_page_script = nullptr;  // until the first page commits
  gulong message_handler_id = 0;
  std::string profile_folder;  // the web profile whose context the view uses
  unsigned downloads = 0;      // downloads it started that are still running
  double wheel_zoom = 0;  // a touchpad's Ctrl + scroll, added up to whole steps
  LocalRecovery recovery;  // a local view's past process ends (gtk_page_life.cpp)
  std::deque<std::function<void(Result<FindOutcome>)>> find_waiting;  // oldest first
  // The page the view last committed to, and whether a load has started
  // since that has not committed or ended: the bridge and permission
  // questions go by these, never by the address of a load in progress.
  std::string committed_uri;
  bool navigation_pending = false;
  // What the person is shown: the committed address, followed through the
  // page's moves within itself; kept when the page's process ends.
  std::string shown_uri;
  // Whether the entry the next one follows is the person's (gtk_history.cpp):
  // a click or key on the page since the current entry appeared, a load the
  // program asked for.
  bool person_acted = false;
  bool program_load = false;
  // The oldest history entry, and the entries the engine dropped from the
  // front of a full history, the latest first (gtk_history.cpp).
  WebKitBackForwardListItem* oldest_entry = nullptr;  // compared, never used
  std::deque<HistoryEntry> dropped;
  // Scripts sent to the page and not yet answered (gtk_web_views.cpp).
  std::vector<Evaluation*> evaluations;
  // What an outside drag over a local view offers, as the engine receives it.
  GdkDragContext* drag = nullptr;
  std::vector<std::string> drag_uris;
  std::string drag_text;
  bool holds_profile = false;  // counted among its profile's users
  // Where the view is in its life, and so what it may still do
  // (platform/view_life.h; gtk_view_life.cpp carries it out).
  ViewPhase phase = ViewPhase::Plain;
  FullScreenSettling hide_settling;  // while hiding(phase)
  // Views whose pages share one web process; 0 is the local pages' process.
  unsigned process_group = 0;
  // The person's last click or key press in the view, and its number among
  // the presses in every view (gtk_print.cpp).
  gint64 last_input_us = 0;
  guint32 last_input_event_time = 0;
  uint64_t input_serial = 0;
  // What a site view put away keeps (gtk_view_sleep.cpp): `view` is null, a
  // stand-in widget holds its place, and this is what brings the page back.
  struct Away {
    GtkWidget* stand_in = nullptr;
    WebKitWebViewSessionState* session = nullptr;
    std::string uri;
    HistoryPosition history;
    double zoom = 1;
    bool webrtc = false;
  };
  std::unique_ptr<Away> away;
  ~ViewRecord();
};

// A print dialog shown for a view (gtk_print.cpp); `dialog` is null once it ended.
struct PrintDialogRecord {
  GtkWindowSystem::State* state = nullptr;
  PrintDialogInfo info;
  GtkWidget* dialog = nullptr;
  WebKitWebView* view = nullptr;  // held while the dialog is open
};

struct GtkWindowSystem::State {
  std::thread::id main_thread;
  GtkOptions options;
  std::vector<std::string> window_order;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows;
  std::map<std::string, std::unique_ptr<ViewRecord>> views;
  std::map<std::string, WebKitWebContext*> contexts;  // by profile folder
  std::map<std::string, unsigned> profile_users;      // views and downloads, by profile folder
  std::map<std::string, unsigned> live_contexts;      // contexts not yet finalised, by profile folder
  BridgeHandler bridge;
  DropHandler drop_handler;
  gulong drop_hook_id = 0;
  gulong text_scale_handler_id = 0;  // on the default screen
  // Test builds watch the local scheme and can hold its answers back.
  std::function<void(const std::string& uri)> local_request_observer;
  std::function<void(const std::string& view, const std::string& uri, bool allowed)> navigation_observer;
  bool hold_local_responses = false;
  std::vector<WebKitURISchemeRequest*> held_local_requests;
  DownloadHooks download_hooks;
  std::vector<WebKitDownload*> running_downloads;  // not referenced: each leaves the list as it ends
  SitePermissionHandler permission_handler;
  SiteNoticeHandler notice_handler;
  SignInHooks sign_in_hooks;
  ContextMenuObserver context_menu_observer;
  AskAboutHooks ask_about;
  PrintHooks print_hooks;
  std::deque<std::unique_ptr<PrintDialogRecord>> print_dialogs;  // oldest first
  bool sandbox = false;
  bool hardware_acceleration = true;
  bool loop_running = false;
  bool page_trace_added = false;
  unsigned last_process_group = 0;
  std::uint64_t last_request_id = 0;  // numbers the resource loads of site views (gtk_page_activity.cpp)
  std::string last_file_folder;  // where the person last picked a file, for the next dialog

  WindowRecord* find_window(const std::string& label);
  ViewRecord* find_view(const std::string& label);
  ViewRecord* view_of_widget(GtkWidget* widget);
  void window_destroyed(WindowRecord* record);
  void view_destroyed(ViewRecord* record);
};

// Profiles and the local scheme (gtk_profiles.cpp). A profile's context
// lives while a view or a download uses it (the default profile always).
WebKitWebContext* context_for_profile(GtkWindowSystem::State& state, const std::string& folder);
void retain_profile(GtkWindowSystem::State& state, const std::string& folder);
void release_profile(GtkWindowSystem::State& state, const std::string& folder);
// The profile folder a context was made for.
std::string profile_of_context(WebKitWebContext* context);
bool session_bus_reachable();
bool has_render_node();
void register_local_resources();

// Downloads and site permission requests (gtk_downloads.cpp, gtk_permissions.cpp).
void connect_downloads(GtkWindowSystem::State& state, WebKitWebContext* context);
// Each navigation a site page asks for, so a download can tell whether a click led to it.
void note_navigation_for_downloads(ViewRecord& record, WebKitNavigationAction* action);
void connect_permission_requests(ViewRecord& record);
// The origin of an address as the engine serialises it ("" when it has none).
std::string origin_of_uri(const std::string& uri);
// Notices a site's page shows (gtk_notices.cpp).
void connect_site_notices(ViewRecord& record);

// Resize bands of frameless windows (gtk_resize_edges.cpp).
void add_resize_edges(WindowRecord& record);
void raise_resize_edges(WindowRecord& record);  // above every web view
void update_resize_edges(WindowRecord& record);  // hidden while maximised or full screen
bool resize_edges_shown(const WindowRecord& record);
// Places a band in the overlay; false when `widget` is not one.
bool place_resize_edge(WindowRecord& record, GtkWidget* widget, GdkRectangle* allocation);

// Where a child lies in the window's overlay: a higher index is drawn above
// (gtk_windows.cpp).
int overlay_index(GtkWidget* overlay, GtkWidget* child);
// The window's notice stays above every web view (gtk_notice.cpp).
void raise_notice(WindowRecord& record);

// Keys and pointer gestures that may be shortcuts (gtk_keys.cpp).
void connect_window_keys(WindowRecord& record);
// A dialog of a site's passes the window's shortcut keys on to the window.
void pass_window_keys(GtkWidget* dialog, GtkWindowSystem::State& state, const std::string& window_label);
// A site's dialog owned by the view's window, closed with the view or the
// window (gtk_site_dialogs.cpp); gone_with_tab tells such a close from the person's.
void own_site_dialog(GtkWidget* dialog, ViewRecord& view);
bool gone_with_tab(GtkWidget* dialog);
// "scheme://host:port" (the port only when not the default); takes `origin`'s reference.
std::string origin_text(WebKitSecurityOrigin* origin);
void connect_view_gestures(ViewRecord& record);

// The page's life apart from its view: process ends, activity, memory
// ceiling (gtk_page_life.cpp).
void connect_page_life(ViewRecord& record);
// Entries behind and ahead of the current one in a view's history.
HistoryPosition history_of(WebKitWebView* view);
// The web processes' memory ceiling; none leaves the engine's defaults.
WebKitMemoryPressureSettings* memory_pressure_settings(const GtkOptions& options);

// A site view's page put away and brought back (gtk_view_sleep.cpp). Away,
// the view lets go of its engine view and so of its profile, whose network
// process ends with the profile's last view; the stand-in keeps its place,
// bounds and visibility.
Status put_view_away(ViewRecord& record);
// What a view put away loads when it comes back.
enum class ComeBackTo { Current, Back, Forward, Nothing };
void bring_view_back(ViewRecord& record, ComeBackTo to);
inline bool view_away(const ViewRecord& record) { return record.phase == ViewPhase::Away; }
// The widget that holds the view's place: the engine view or its stand-in.
GtkWidget* widget_of(const ViewRecord& record);
inline Error page_away(const std::string& label) { return fail("the page in '" + label + "' is asleep"); }

// Find, full screen (gtk_page_tools.cpp) and the context menu (gtk_context_menu.cpp).
void connect_page_tools(ViewRecord& record);
void disconnect_page_tools(ViewRecord& record);
// Asks the page to leave its own full screen, past any script of its own.
void ask_page_to_leave_full_screen(WebKitWebView* view);
void connect_context_menu(ViewRecord& record);
// Drops on local views from outside their page (gtk_drops.cpp).
void connect_drops(ViewRecord& record);
void forget_drop(ViewRecord& record);  // when the view goes
gulong install_drop_hook(GtkWindowSystem::State& state);
void remove_drop_hook(gulong hook_id);
// gtk_text_scale.cpp: windows lay out again when the desktop's text size changes.
void watch_text_scale(GtkWindowSystem::State& state);
void unwatch_text_scale(GtkWindowSystem::State& state);

// What websites are told and may use in a site view (gtk_site_settings.cpp).
void apply_site_identity(GtkWindowSystem::State& state, WebKitSettings* settings);
void apply_site_features(GtkWindowSystem::State& state, WebKitSettings* settings);

// The page's moves within itself and the entries it adds (gtk_history.cpp).
void connect_history(ViewRecord& record);
// Takes the engine's address as the shown one when it is a move of the page's own.
void follow_page_move(ViewRecord& record);

// A site view that cannot load a page shows our error page (gtk_load_errors.cpp).
void connect_load_errors(ViewRecord& record);
// A site asking for HTTP authentication gets a native dialog (gtk_http_auth.cpp).
void connect_http_auth(ViewRecord& record);
// Print dialogs of our own, one per view at most, which hold no other
// window back (gtk_print.cpp). The engine's own is modal to the whole program.
void connect_print(ViewRecord& record);
// The view's dialog, when it has one, goes as if cancelled with the view.
void close_print_dialog(ViewRecord& record);

// A page's window.open answered with a view of ours, related to its opener
// (gtk_popups.cpp); null when the handler refuses.
GtkWidget* open_popup(ViewRecord& opener, WebKitNavigationAction* action);

// A view's life (gtk_view_life.cpp; what each phase may do and where each
// step leads is decided in platform/view_life.h): hides, shows, full screen,
// put away and back, closes. Takes `step` and does the work it calls for;
// the record may be gone afterwards.
void step_view(ViewRecord& record, ViewStep step);
// The engine's answers a closing view waits for.
void connect_view_life(ViewRecord& record);
// Shown, and not merely drawn see-through.
bool shown_to_the_person(const ViewRecord& record);
// Before a window's views go with it.
void settle_views_of_window(WindowRecord& window);
// The window left or entered full screen.
void window_full_screen_changed(WindowRecord& window);

// Web views (gtk_web_views.cpp).
// Makes the engine view of `record` and connects its signals; `related`: a
// view whose web process it shares.
WebKitWebView* make_engine_view(ViewRecord& record, WebKitWebView* related);
// `opener`: the view whose page opened this one; the new view is related to
// it and left for the engine to load.
Status add_web_view_now(GtkWindowSystem::State& state, WindowRecord& window, const WebViewOptions& options,
                        WebKitWebView* opener = nullptr);
void abandon_evaluations(ViewRecord& record, const std::string& why);
// `world`: the script world to run in (null: the page's own); `arguments`:
// an a{sv} of the function's parameters, or null (floating references are sunk).
void evaluate_now(GtkWindowSystem::State& state, const std::string& label, const std::string& body,
                  std::function<void(Result<nlohmann::json>)> done, const char* world = nullptr,
                  GVariant* arguments = nullptr);

// The observer of a site view's page and the engine's resource loads and the
// person's input, reported as page signals (gtk_page_activity.cpp).
void connect_page_activity(ViewRecord& record);

template <typename T>
T GtkWindowSystem::on_main(std::function<T()> fn, const char* call) {
  if (on_main_thread()) return fn();
  held_guards::expect_none(call);
  auto answer = std::make_shared<std::promise<T>>();
  auto future = answer->get_future();
  post_to_main([answer, fn = std::move(fn)] { answer->set_value(fn()); });
  return future.get();
}

// Work for the main loop, from any thread: `work` runs there after
// `delay_ms` (0: as soon as the loop is idle); repeat_work runs it again
// every `every_ms` for as long as it answers true.
void post_work(std::function<void()> work, guint delay_ms = 0, gint priority = G_PRIORITY_DEFAULT);
void repeat_work(guint every_ms, std::function<bool()> work, gint priority = G_PRIORITY_DEFAULT);
// An engine view kept alive for work posted about it, so that no later view
// made at the same address can pass for it.
using HeldView = std::shared_ptr<WebKitWebView>;
inline HeldView hold_view(WebKitWebView* view) {
  return HeldView(WEBKIT_WEB_VIEW(g_object_ref(view)), [](WebKitWebView* held) { g_object_unref(held); });
}

inline Error no_window(const std::string& label) { return fail("no window labelled '" + label + "'"); }
inline Error no_view(const std::string& label) { return fail("no web view labelled '" + label + "'"); }

// In a GtkWindowSystem member: runs the statements after `label` with `view`
// bound to that view's record, on the main thread; fails when there is none.
#define ON_VIEW(label, ...)                                   \
  on_main<Status>([&]() -> Status {                           \
    ViewRecord* view = state_->find_view(label);              \
    if (!view) return no_view(label);                         \
    __VA_ARGS__;                                              \
    return {};                                                \
  })

}  // namespace talvio::platform::gtk
