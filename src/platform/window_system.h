// The one interface through which the program opens, finds and drives its
// windows and web views. Windows and web views are named by their labels.
//
// Implementations: gtk/ (GTK 3 + WebKitGTK) and fake/ (in memory, for tests).
// Every operation may be called from any thread: from a worker it is carried
// out on the main loop and waits for its answer; on the main thread it runs at
// once. Sizes and positions are logical pixels unless a name says physical.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ordered_json.h"
#include "common/result.h"

namespace talvio::platform {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct WindowOptions {
  std::string label;
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  bool decorated = true;     // native frame and title bar
  bool resizable = true;
  bool transparent = false;  // falls back to opaque where nothing composites
  bool keep_above = false;
  bool skip_taskbar = false;
  bool utility = false;      // a small helper window (utility type hint)
  bool visible = true;       // false: created hidden
  // false: the program does not stay open for this window alone.
  bool keeps_program_running = true;
};

// A page shown by a web view: one of our local pages (served from memory,
// given the command bridge) or a website (never given the bridge).
struct PageAddress {
  enum class Kind { Local, Web };
  Kind kind = Kind::Local;
  std::string value;  // Local: path such as "index.html?x=1"; Web: absolute URL

  static PageAddress local(std::string path) { return {Kind::Local, std::move(path)}; }
  static PageAddress web(std::string url) { return {Kind::Web, std::move(url)}; }
};

// How a web view names itself to the pages it shows.
enum class Identity {
  Engine,  // the engine's own default agent, as our local pages see it
  Site,    // the agent this backend gives websites (platform/site_agent.h)
};

// Why a page's web process ended.
enum class WebProcessEnd {
  Crashed,
  MemoryLimit,  // the engine ended it for using more memory than allowed
  OnPurpose,    // end_web_process: the program ended it
};

// A page opening a window the engine would give it (window.open, a link
// with a target).
struct PopupRequest {
  std::string url;            // may be empty or about:blank: the page fills it in
  bool user_gesture = false;  // asked while handling a click or a key press
};

// What a site view tells of the person's own input and of its page's
// requests, as signs that an answer may be in progress.
struct PageSignal {
  enum class Kind {
    Input,            // Enter, a click, a paste or a drop by the person (never a page's script)
    RequestStarted,   // the engine began loading a resource for the page
    RequestFinished,  // it finished or failed
  };
  Kind kind = Kind::Input;
  std::uint64_t request = 0;  // RequestStarted/Finished: the same number for one resource
};

// The counters of a site page's observer, kept in a script world of the
// program's own that the page's scripts cannot see.
struct PageObserverCounts {
  std::uint64_t inputs = 0;      // the person's Enter in a field, clicks on buttons, drops, pastes
  std::uint64_t text_added = 0;  // characters added to the document
  bool stop_shown = false;       // a visible button whose name or text begins with "Stop"
  bool operator==(const PageObserverCounts&) const = default;
};

struct WebViewOptions {
  std::string label;
  PageAddress page;
  Identity identity = Identity::Engine;
  std::optional<std::string> profile_folder;  // absent: the application's default profile
  Rect bounds;                  // inside the window's client area
  bool fill_window = false;     // follows the window's size instead of bounds
  bool transparent_background = false;
  // A local view's: run at document start of its first page only, before the
  // page API (platform/page_api: answers_ahead_script), then dropped.
  std::string first_page_script;
  std::function<void(const std::string& title)> on_title_changed;
  // The main frame finished loading a page.
  std::function<void(const std::string& uri)> on_load_finished;
  // The main frame committed to a new page (its address is now the view's).
  std::function<void(const std::string& uri)> on_load_committed;
  // The page changed its address without loading another (history.pushState,
  // a fragment): committed_uri gives the new one.
  std::function<void(const std::string& uri)> on_page_moved;
  // The person asked to open a link in a new tab (middle click, the context
  // menu); the address is the link's, unchecked.
  std::function<void(const std::string& url)> on_open_link_in_new_tab;
  // The page entered (true) or left (false) full screen; the engine has
  // already asked the window to fill the screen, or to stop.
  std::function<void(bool entered)> on_full_screen;
  // The view's web process ended. The view stays, empty, keeping its address
  // and history, until it loads again.
  std::function<void(WebProcessEnd why)> on_web_process_ended;
  // A page asked for a new window (window.open, a link with a target): the
  // handler gives the options of the opened page's view, or nothing to open
  // nothing; unset, nothing opens. The
  // view is made related to this one (same profile and web process) so the
  // page keeps its opener unless it asked for none (window.opener,
  // postMessage both ways); the engine loads the page into it.
  std::function<std::optional<WebViewOptions>(const PopupRequest& request)> on_popup;
  // A pop-up's window when it is not its opener's (a compare pane's go to
  // its tool's window).
  std::optional<std::string> popup_window;
  // The page asked to close its own view (window.close() in a page opened by
  // another). Called on the main thread, from inside the engine.
  std::function<void()> on_close;
  // A site view's signs of activity (main thread); set, the view's pages also
  // get the observer that read_page_observer reads.
  std::function<void(const PageSignal& signal)> on_page_signal;
};

// What a page is doing that must go on while nobody looks at it.
struct PageActivity {
  bool playing_audio = false;
  bool capturing = false;   // the microphone, the camera or the screen is in use
  unsigned downloads = 0;   // downloads it started that still run
  bool operator==(const PageActivity&) const = default;
};

// Where a page is scrolled to, in CSS pixels.
struct ScrollPosition {
  double x = 0;
  double y = 0;
  bool operator==(const ScrollPosition&) const = default;
};

// How far back and forward the view's history goes from its current page.
struct HistoryPosition {
  unsigned back = 0;
  unsigned forward = 0;
  bool operator==(const HistoryPosition&) const = default;
};

// One entry of a view's history, as far as going back needs to know.
struct HistoryEntry {
  // The page added it on its own: the person did nothing on the page (no
  // click, no key) since the entry before appeared, and the program did not
  // load it.
  bool page_made = false;
  // The engine keeps a hundred entries and drops the oldest: those it
  // dropped come after the rest, the latest first, by their addresses.
  bool dropped = false;
  std::string uri;  // of a dropped entry
  bool operator==(const HistoryEntry&) const = default;
};

// A key press in a window that may be one of its shortcuts. Pointer gestures
// with a key of the same meaning come as that key: the mouse's back and
// forward buttons as "Back" and "Forward", Ctrl + wheel as "ZoomIn" and
// "ZoomOut".
struct KeyInput {
  enum class Phase {
    BeforePage,    // before the focused page sees it
    PageDeclined,  // the focused page did not handle it (or nothing had the focus)
  };
  Phase phase = Phase::BeforePage;
  std::string key;  // the key's name: "t", "Tab", "F5", "Left", "plus", "Page_Down", "1" (letters lower-case)
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  std::string view_label;  // the web view with the focus, "" when none
};
// Called on the main thread; true when the key was used up.
using KeyHandler = std::function<bool(const KeyInput&)>;

struct FindQuery {
  std::string text;
  enum class Direction { First, Next, Previous };
  Direction direction = Direction::First;
  bool case_sensitive = false;
};
// What the engine's find controller found: the matches in the page (capped
// at kMaxFindMatches) for a new search, at least 1 for a step to the next or
// previous match; none when the text is not there.
inline constexpr unsigned kMaxFindMatches = 1000;
struct FindOutcome {
  unsigned matches = 0;
};

struct WindowEvent {
  enum class Kind { Resized, ScaleChanged, FocusLost, FocusGained, FullScreenChanged, SightChanged, Destroyed };
  Kind kind;
  Size size;      // Resized: new logical inner size
  int scale = 1;  // ScaleChanged: new scale factor
  bool fullscreen = false;  // FullScreenChanged: whether the window now fills the screen
  // SightChanged: whether the person can now see the window (shown, not
  // minimised, not on another desktop, not wholly covered as far as the
  // window system tells).
  bool in_sight = false;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// One call of the page bridge, as the engine reports it, plus where it came
// from at the moment of the call.
struct BridgeCall {
  enum class Kind { Command, WindowOperation };
  Kind kind = Kind::Command;
  std::string name;       // command or window operation name
  std::string args_json;  // the page's arguments as JSON text ("" when none)
  std::string view_label;
  std::string window_label;
  // The address of the page the view last committed to, never the address
  // of a load still in progress.
  std::string page_uri;
  // A load has started and not yet committed or ended: the page that sent
  // the call may already be on its way out.
  bool navigation_pending = false;
};

// The answer to one bridge call: a JSON result or one error string.
struct BridgeOutcome {
  bool ok = true;
  OrderedJson value;  // when ok; its members keep the order they were added in
  std::string error;  // when not ok

  static BridgeOutcome success(OrderedJson v) { return {true, std::move(v), {}}; }
  static BridgeOutcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};
// May be called from any thread, exactly once; the page's promise settles on
// the main thread.
using BridgeReply = std::function<void(BridgeOutcome)>;
using BridgeHandler = std::function<void(const BridgeCall&, BridgeReply)>;

// A question to the person for a file, in the system's own dialog.
struct FileDialog {
  enum class Purpose { Open, Save };
  Purpose purpose = Purpose::Open;
  std::string window_label;            // the window the dialog belongs to
  std::string title;
  std::string suggested_name;          // Save: the name filled in
  std::string filter_name;             // what the patterns are, e.g. "Talvio saved state"
  std::vector<std::string> patterns;   // e.g. "*.json"; none: every file
};
// Called once (on the main thread from the real dialog, from any thread from
// a stand-in): the chosen local path, or nothing when the person cancelled.
using FileChosen = std::function<void(std::optional<std::string> path)>;
// Links or text dragged from outside a local page and dropped on it (not a
// drag inside the page itself). Plain values; what they open is decided above.
struct DroppedItems {
  std::string view_label;
  std::string window_label;
  std::vector<std::string> uris;  // text/uri-list, in order (files come as file: URIs)
  std::string text;               // plain text, when it came without a URI list
};
using DropHandler = std::function<void(const DroppedItems&)>;

// An image fetched for the program's own use (a tile's icon): the server's
// content type and the body, unchecked beyond the fetch's own limits.
struct FetchedImage {
  std::string content_type;  // as the server sent it, e.g. "image/png"
  std::string bytes;
  // A redirect is not followed: its target, resolved, comes back here
  // instead (with no bytes) for the caller to judge.
  std::string redirected_to{};
};
// Called once, on the main thread: the image, or why there is none.
using ImageFetched = std::function<void(Result<FetchedImage>)>;

// A short notice the program draws over a window, above every web view, where
// no page can draw: centred at the top, gone by itself after `shown_for`.
struct WindowNotice {
  std::string title;   // first line, stronger
  std::string detail;  // second line
  std::chrono::milliseconds shown_for{0};
};

struct WindowInfo {
  std::string label;
  std::string title;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool resize_edges = false;  // a frameless window's resize bands are in place
  bool decorated = true;
  bool keep_above = false;
  bool skip_taskbar = false;
  bool urgent = false;    // asking for the person's attention (set_urgent)
  bool in_sight = false;  // as WindowEvent::in_sight
  Rect client;  // logical
  int scale = 1;
};

struct WebViewInfo {
  std::string label;
  std::string window_label;
  std::string uri;
  bool visible = false;
  Rect bounds;  // logical, inside the window
  double zoom = 1;
  bool webrtc = false;  // the engine's WebRTC setting is on for the view
};

// A key with its modifiers; `key` is "Space", a letter "A"…"Z", a digit or "F1"…"F12".
struct GlobalKey {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;

  bool operator==(const GlobalKey&) const = default;
};

// Desktop: handed to the desktop's shortcut service, which may ask the person
// to confirm the keys or give others.
enum class GlobalKeyResult { Grabbed, Desktop, Taken, Unsupported };

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Windows.
  virtual Status create_window(const WindowOptions& options) = 0;
  virtual bool window_exists(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;  // in creation order
  virtual Result<WindowInfo> window_info(const std::string& label) = 0;
  virtual Status set_title(const std::string& label, const std::string& title) = 0;
  virtual Status set_inner_size(const std::string& label, Size size) = 0;
  virtual Status set_min_inner_size(const std::string& label, Size size) = 0;
  virtual Status set_always_on_top(const std::string& label, bool on_top) = 0;
  virtual Status show_window(const std::string& label) = 0;
  virtual Status hide_window(const std::string& label) = 0;
  virtual Status minimize_window(const std::string& label) = 0;
  virtual Status restore_window(const std::string& label) = 0;  // from minimised
  virtual Status toggle_maximize(const std::string& label) = 0;
  virtual Result<bool> is_maximized(const std::string& label) = 0;
  virtual Status focus_window(const std::string& label) = 0;
  virtual Result<bool> is_focused(const std::string& label) = 0;
  virtual Status close_window(const std::string& label) = 0;    // as the close button does
  virtual Status destroy_window(const std::string& label) = 0;
  virtual Status start_dragging(const std::string& label) = 0;  // move by the pointer
  virtual Result<Size> inner_size(const std::string& label) = 0;
  // Physical pixels per logical pixel (fractional on some displays).
  virtual Result<double> scale_factor(const std::string& label) = 0;
  virtual Result<Rect> client_rect_physical(const std::string& label) = 0;
  // The monitor the window is on (full area); none when no monitor is known.
  virtual Result<std::optional<Rect>> monitor_rect_physical(const std::string& label) = 0;
  virtual Status move_physical(const std::string& label, int x, int y) = 0;
  virtual Status set_window_event_handler(const std::string& label, WindowEventHandler handler) = 0;
  virtual Status set_key_handler(const std::string& label, KeyHandler handler) = 0;
  virtual Status set_fullscreen(const std::string& label, bool fullscreen) = 0;
  // Shows `notice` over window w in place of any shown, its time counted
  // afresh; hide_notice takes it away before its time.
  virtual Status show_notice(const std::string& label, const WindowNotice& notice) = 0;
  virtual Status hide_notice(const std::string& label) = 0;
  // Asks the desktop to draw the person's attention to the window (its
  // urgency hint), or stops asking.
  virtual Status set_urgent(const std::string& label, bool urgent) = 0;

  // Web views (children of a window).
  virtual Status add_web_view(const std::string& window_label, const WebViewOptions& options) = 0;
  virtual bool web_view_exists(const std::string& label) = 0;
  virtual std::vector<WebViewInfo> web_views(const std::string& window_label) = 0;
  virtual Result<std::string> window_of_web_view(const std::string& label) = 0;
  virtual Status show_web_view(const std::string& label) = 0;
  virtual Status hide_web_view(const std::string& label) = 0;
  virtual Status focus_web_view(const std::string& label) = 0;
  virtual Status set_web_view_bounds(const std::string& label, Rect bounds) = 0;
  // Gone for the person at once; the engine view may stay a few seconds more,
  // unseen, while the engine finishes a page's full screen on it.
  virtual Status destroy_web_view(const std::string& label) = 0;
  // The engine's address, already a load's while it is in progress.
  virtual Result<std::string> current_uri(const std::string& label) = 0;
  // The address of the page the view last committed to, followed through the
  // page's moves within itself (pushState, a fragment), never that of a load
  // in progress; empty until a page commits.
  virtual Result<std::string> committed_uri(const std::string& label) = 0;
  virtual Status navigate(const std::string& label, const PageAddress& page) = 0;
  virtual Status go_back(const std::string& label) = 0;
  virtual Status go_forward(const std::string& label) = 0;
  // The current history entry and those behind it, the current one first.
  virtual Result<std::vector<HistoryEntry>> back_history(const std::string& label) = 0;
  // Goes back `steps` entries at once (1 is go_back).
  virtual Status go_back_steps(const std::string& label, unsigned steps) = 0;
  virtual Status reload(const std::string& label) = 0;
  virtual Status reload_bypass_cache(const std::string& label) = 0;
  virtual Status set_zoom(const std::string& label, double level) = 0;  // 1 = 100 %
  virtual Result<double> zoom(const std::string& label) = 0;
  // Opens the system print dialog for the page; returns at once.
  virtual Status print(const std::string& label) = 0;
  // Ends a page's own full screen (as Escape does), whatever its scripts say.
  virtual Status leave_page_full_screen(const std::string& label) = 0;
  // Searches the page with the engine's find controller and highlights the
  // matches; `done` is called on the main thread. An empty text, or
  // end_find, clears the highlight.
  virtual void find(const std::string& label, const FindQuery& query,
                    std::function<void(Result<FindOutcome>)> done) = 0;
  virtual Status end_find(const std::string& label) = 0;
  // Runs statements in the page; fire and forget.
  virtual Status run_script(const std::string& label, const std::string& script) = 0;
  // Runs `body` as an async function and delivers its JSON result. `done`
  // is called on the main thread.
  virtual void evaluate(const std::string& label, const std::string& body,
                        std::function<void(Result<nlohmann::json>)> done) = 0;
  // Reads the counters of the observer in the view's page (a view made with
  // on_page_signal); `done` is called on the main thread.
  virtual void read_page_observer(const std::string& label,
                                  std::function<void(Result<PageObserverCounts>)> done) = 0;
  // Whether the view is loading a page, or has no page to run scripts in (its
  // web process ended and it has not loaded again).
  virtual Result<bool> page_loading(const std::string& label) = 0;
  // Runs `body` as an async function in the script world named `world`: it
  // shares the page's document but none of the page's globals, so the page's
  // scripts can neither see nor change it. The members of `arguments` (a JSON
  // object of strings and numbers) are the function's parameters,
  // never script text. `done` is called on the main thread.
  virtual void evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                                 const nlohmann::json& arguments,
                                 std::function<void(Result<nlohmann::json>)> done) = 0;
  // What the page is doing that must not be cut off (sound, capture, downloads).
  virtual Result<PageActivity> page_activity(const std::string& label) = 0;
  // Ends the view's web process by the engine's own means; the view keeps its
  // address, history and zoom, and reload() brings the page back in a new
  // process (going back, forward or elsewhere does too). A view may give up
  // more than its process meanwhile (its engine view, and with the last of its
  // profile's views the profile's network process): until then it answers no
  // scripts. on_web_process_ended reports it as OnPurpose.
  virtual Status end_web_process(const std::string& label) = 0;
  virtual Result<HistoryPosition> history_position(const std::string& label) = 0;
  // In a view whose page was ended for its memory: our page that says so,
  // under `address`, as a history entry after the page's, with a button that
  // goes back to the page (go_back does the same).
  virtual Status show_memory_page(const std::string& label, const std::string& address) = 0;
  // The page's scroll position, read where the page's scripts cannot
  // interfere; `done` is called on the main thread.
  virtual void scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) = 0;
  virtual Status scroll_to(const std::string& label, ScrollPosition position) = 0;
  // Delivers an event to the listeners of one web view's page.
  virtual Status emit_event(const std::string& label, const std::string& event,
                            const nlohmann::json& payload) = 0;

  // The page bridge: every call from a local page reaches this handler on
  // the main thread.
  virtual void set_bridge_handler(BridgeHandler handler) = 0;
  // Items dropped on a local page from outside it reach this handler on the
  // main thread, unless they were dropped on a field that takes text.
  virtual void set_drop_handler(DropHandler handler) = 0;

  // Asks the person for a file; returns at once, `done` follows.
  virtual void choose_file(const FileDialog& dialog, FileChosen done) = 0;

  // Fetches an http(s) address on a session of the program's own, apart from
  // every profile: no cookie, no stored credentials, no referrer. Fails for
  // an answer that is not 2xx, whose type is not image/*, that is empty or
  // longer than `max_bytes`, or that takes too long. Returns at once.
  virtual void fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) = 0;

  // Whether the engine still holds the web profile of `folder` (views being
  // torn down, its context, its network process).
  virtual bool profile_in_use(const std::string& folder) = 0;
  // Clears every kind of site data the profile of `folder` keeps, through the
  // engine's own data manager; `done` is called on the main thread.
  virtual void clear_profile_data(const std::string& folder, std::function<void(Status)> done) = 0;
  // Presses and releases `key` (a key name such as "Return") in web view
  // `label`, as the keyboard would: the page gets the key as a person's, and
  // the engine does what the key does there.
  virtual Status press_key(const std::string& label, const std::string& key) = 0;
  // Puts plain text on the system clipboard (what Ctrl+V pastes).
  virtual Status set_clipboard_text(const std::string& text) = 0;
  // The monitor the pointer is on (full area); none when no monitor is known.
  virtual Result<std::optional<Rect>> pointer_monitor_rect_physical() = 0;

  // Whether the display composites windows, so that transparent windows are
  // really see-through (without it they would show black where clear).
  virtual bool compositing() = 0;
  // The desktop's text scaling factor (1: normal text), by which the engine
  // draws every page larger (text_scale.h); when it changes, every window
  // gets a ScaleChanged event to lay out again.
  virtual double desktop_text_scale() = 0;

  // A key held for the program whichever window has the keyboard. Taken:
  // another program holds it; Unsupported: this display offers no way.
  // Replaces the key held before; `pressed` runs on the main loop.
  virtual GlobalKeyResult grab_global_key(const GlobalKey& key, std::function<void()> pressed) = 0;
  virtual Status release_global_key() = 0;

  // Ends the main loop (the program then exits).
  virtual void quit() = 0;
  // Runs `task` on the main loop soon (from any thread).
  virtual void post_to_main(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  // The user's data folder (XDG data home; LocalAppData on Windows).
  virtual std::string user_data_dir() = 0;
};

}  // namespace talvio::platform
