// An in-memory window system for unit tests: it keeps windows and web views
// as plain records, writes down every operation it is asked for, and can be
// told to fail any operation by name. A failed operation gives its error;
// one that has no error to give answers nothing (false, an empty list, no
// file chosen, a handler not installed, a task never run). Showing, hiding,
// minimising and restoring a window tell its handler when the person's sight
// of it changed, as the real window system does.
#pragma once

#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window_system.h"

namespace talvio::platform {

class FakeWindowSystem : public WindowSystem {
 public:
  struct Window {
    WindowOptions options;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    double scale = 1;
    Rect client_physical{0, 0, 0, 0};
    bool physical_size_set = false;  // client_physical's size overrides inner size × scale
    bool fullscreen = false;
    WindowEventHandler handler;
    KeyHandler key_handler;
    std::optional<WindowNotice> notice;  // shown now; the fake never lets it time out
    unsigned notices_shown = 0;
    bool urgent = false;
  };
  struct View {
    WebViewOptions options;
    std::string window_label;
    std::string uri;            // the engine's, a load's while it is in progress
    std::string committed_uri;  // the page it shows: set by add_web_view, fire_load_committed and set_page_uri, not by navigate
    bool visible = true;
    bool focused = false;
    std::vector<std::string> scripts;  // run_script and emitted events, in order
    double zoom = 1;
    std::string find_text;  // the last search, "" when none is shown
    int prints = 0;
    PageActivity activity;
    ScrollPosition scroll;
    HistoryPosition history;
    bool process_ended = false;  // until the page loads again
    int reloads = 0;
    std::vector<HistoryEntry> back_history;  // the current entry first
    std::vector<unsigned> back_steps;        // go_back_steps calls, in order
    std::vector<std::string> memory_pages;   // addresses show_memory_page showed
    PageObserverCounts observer;             // what read_page_observer reads
    unsigned observer_reads = 0;
  };

  FakeWindowSystem();

  // Every later call of `operation` fails with `message`.
  void fail_operation(const std::string& operation, const std::string& message);
  // Only the calls of `operation` on `label` fail.
  void fail_operation_on(const std::string& operation, const std::string& label, const std::string& message);
  // Called with (operation, label) before an operation is carried out, on
  // the calling thread and outside the fake's lock, so a test can act in the
  // middle of a caller's sequence of operations.
  void set_call_hook(std::function<void(const std::string&, const std::string&)> hook);
  void clear_failures();
  // The operations asked for so far, as "operation label" lines (or the
  // operation alone where it names nothing).
  std::vector<std::string> calls() const;
  void clear_calls();

  // Snapshots of the records (copies).
  std::optional<Window> window(const std::string& label) const;
  std::optional<View> view(const std::string& label) const;

  // What the engine would report.
  // A page the view committed to (both its addresses).
  void set_page_uri(const std::string& view_label, const std::string& uri);
  void set_back_history(const std::string& view_label, std::vector<HistoryEntry> entries);
  void set_monitor(std::optional<Rect> monitor);
  void set_scale(const std::string& label, double scale);
  // Places a window's client area at a physical rectangle.
  void set_client_physical(const std::string& label, Rect rect);
  void set_compositing(bool compositing);
  // The desktop's text size from now on.
  void set_desktop_text_scale(double scale);
  void fire_window_event(const std::string& label, const WindowEvent& event);
  void fire_title_changed(const std::string& view_label, const std::string& title);
  // Items dropped on a view from outside its page, as the engine would report them.
  void fire_drop(const DroppedItems& items);
  void fire_open_link_in_new_tab(const std::string& view_label, const std::string& url);
  void fire_load_committed(const std::string& view_label, const std::string& uri);
  void fire_page_moved(const std::string& view_label, const std::string& uri);
  void fire_full_screen(const std::string& view_label, bool entered);
  void fire_load_finished(const std::string& view_label, const std::string& uri);
  void fire_web_process_ended(const std::string& view_label, WebProcessEnd why);
  // What a page is doing, where it is scrolled to and how far its history goes.
  void set_page_activity(const std::string& view_label, PageActivity activity);
  // A site view's sign of activity, as the engine would report it, and the
  // counters its page's observer holds.
  void fire_page_signal(const std::string& view_label, const PageSignal& signal);
  void set_observer_counts(const std::string& view_label, PageObserverCounts counts);
  void set_scroll(const std::string& view_label, ScrollPosition position);
  void set_history(const std::string& view_label, HistoryPosition history);
  // A key press as the window would report it; the handler's answer.
  bool press_key(const std::string& window_label, const KeyInput& input);
  // How many matches a search for `text` finds in a view's page.
  void set_find_matches(const std::string& view_label, const std::string& text, unsigned matches);
  // A page's call of the bridge, as the engine would hand it over.
  void call_bridge(const BridgeCall& call, BridgeReply reply);
  void set_evaluator(std::function<Result<nlohmann::json>(const std::string&, const std::string&)> fn);
  // What a script run in an isolated world answers: (view, world, body, arguments).
  using IsolatedEvaluator = std::function<Result<nlohmann::json>(const std::string&, const std::string&,
                                                                 const std::string&, const nlohmann::json&)>;
  void set_isolated_evaluator(IsolatedEvaluator fn);
  // The text last put on the clipboard.
  std::string clipboard_text() const;
  void set_pointer_monitor(std::optional<Rect> monitor);
  // The keys press_key pressed, as "view key" lines, oldest first.
  std::vector<std::string> pressed_keys() const;
  // A view whose page is still loading (page_loading answers true).
  void set_page_loading(const std::string& view_label, bool loading);
  // As when a page navigates away while a script runs: evaluate() never answers.
  void drop_evaluation_answers(bool drop);
  // Runs the tasks posted to the main loop so far.
  void run_posted();

  Status create_window(const WindowOptions& options) override;
  bool window_exists(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  Result<WindowInfo> window_info(const std::string& label) override;
  Status set_title(const std::string& label, const std::string& title) override;
  Status set_inner_size(const std::string& label, Size size) override;
  Status set_min_inner_size(const std::string& label, Size size) override;
  Status set_always_on_top(const std::string& label, bool on_top) override;
  Status show_window(const std::string& label) override;
  Status hide_window(const std::string& label) override;
  Status minimize_window(const std::string& label) override;
  Status restore_window(const std::string& label) override;
  Status toggle_maximize(const std::string& label) override;
  Result<bool> is_maximized(const std::string& label) override;
  Status focus_window(const std::string& label) override;
  Result<bool> is_focused(const std::string& label) override;
  Status close_window(const std::string& label) override;
  Status destroy_window(const std::string& label) override;
  Status start_dragging(const std::string& label) override;
  Result<Size> inner_size(const std::string& label) override;
  Result<double> scale_factor(const std::string& label) override;
  Result<Rect> client_rect_physical(const std::string& label) override;
  Result<std::optional<Rect>> monitor_rect_physical(const std::string& label) override;
  Status move_physical(const std::string& label, int x, int y) override;
  Status set_window_event_handler(const std::string& label, WindowEventHandler handler) override;
  Status set_key_handler(const std::string& label, KeyHandler handler) override;
  Status set_fullscreen(const std::string& label, bool fullscreen) override;
  Status show_notice(const std::string& label, const WindowNotice& notice) override;
  Status hide_notice(const std::string& label) override;
  Status set_urgent(const std::string& label, bool urgent) override;

  Status add_web_view(const std::string& window_label, const WebViewOptions& options) override;
  bool web_view_exists(const std::string& label) override;
  std::vector<WebViewInfo> web_views(const std::string& window_label) override;
  Result<std::string> window_of_web_view(const std::string& label) override;
  Status show_web_view(const std::string& label) override;
  Status hide_web_view(const std::string& label) override;
  Status focus_web_view(const std::string& label) override;
  Status set_web_view_bounds(const std::string& label, Rect bounds) override;
  Status destroy_web_view(const std::string& label) override;
  Result<std::string> current_uri(const std::string& label) override;
  Result<std::string> committed_uri(const std::string& label) override;
  Status navigate(const std::string& label, const PageAddress& page) override;
  Status go_back(const std::string& label) override;
  Status go_forward(const std::string& label) override;
  Result<std::vector<HistoryEntry>> back_history(const std::string& label) override;
  Status go_back_steps(const std::string& label, unsigned steps) override;
  Status reload(const std::string& label) override;
  Status reload_bypass_cache(const std::string& label) override;
  Status set_zoom(const std::string& label, double level) override;
  Result<double> zoom(const std::string& label) override;
  Status print(const std::string& label) override;
  Status leave_page_full_screen(const std::string& label) override;
  void find(const std::string& label, const FindQuery& query,
            std::function<void(Result<FindOutcome>)> done) override;
  Status end_find(const std::string& label) override;
  Status run_script(const std::string& label, const std::string& script) override;
  void evaluate(const std::string& label, const std::string& body,
                std::function<void(Result<nlohmann::json>)> done) override;
  void evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                         const nlohmann::json& arguments,
                         std::function<void(Result<nlohmann::json>)> done) override;
  Status set_clipboard_text(const std::string& text) override;
  Result<bool> page_loading(const std::string& label) override;
  Status press_key(const std::string& label, const std::string& key) override;
  Result<std::optional<Rect>> pointer_monitor_rect_physical() override;
  Status emit_event(const std::string& label, const std::string& event,
                    const nlohmann::json& payload) override;
  Result<PageActivity> page_activity(const std::string& label) override;
  void read_page_observer(const std::string& label, std::function<void(Result<PageObserverCounts>)> done) override;
  Status end_web_process(const std::string& label) override;
  Result<HistoryPosition> history_position(const std::string& label) override;
  Status show_memory_page(const std::string& label, const std::string& address) override;
  void scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) override;
  Status scroll_to(const std::string& label, ScrollPosition position) override;
  void set_bridge_handler(BridgeHandler handler) override;
  void choose_file(const FileDialog& dialog, FileChosen done) override;
  void set_drop_handler(DropHandler handler) override;
  void fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) override;
  bool profile_in_use(const std::string& folder) override;
  void clear_profile_data(const std::string& folder, std::function<void(Status)> done) override;
  // Profiles the engine would still hold, and the folders it was asked to clear.
  void set_profile_in_use(const std::string& folder, bool in_use);
  std::vector<std::string> cleared_profiles() const;
  bool compositing() override;
  double desktop_text_scale() override;
  GlobalKeyResult grab_global_key(const GlobalKey& key, std::function<void()> pressed) override;
  Status release_global_key() override;
  // What the next grab answers (Grabbed by default), the key held, and a press of it.
  void set_global_key_answer(GlobalKeyResult answer);
  std::optional<GlobalKey> global_key() const;
  bool press_global_key();
  void quit() override;
  bool quit_requested() const;
  void post_to_main(std::function<void()> task) override;
  bool on_main_thread() const override;
  std::string user_data_dir() override;

  void set_user_data_dir(std::string dir);

  // File dialogs asked for and not yet answered, oldest first; a test answers
  // them as the person would (a path, or nothing for Cancel).
  std::vector<FileDialog> file_dialogs() const;
  bool answer_file_dialog(std::optional<std::string> path);

  // Image fetches asked for and not yet answered, oldest first: the address
  // and the size limit. A test answers the oldest as a server would.
  struct ImageFetchRequest {
    std::string url;
    std::size_t max_bytes = 0;
  };
  std::vector<ImageFetchRequest> image_fetches() const;
  bool answer_image_fetch(Result<FetchedImage> answer);

 private:
  using AddressHandler = std::function<void(const std::string& uri)>;
  // The view now shows `uri`; its handler `which` hears of it.
  void fire_address_change(const std::string& view_label, const std::string& uri,
                           AddressHandler WebViewOptions::*which);
  // Every operation of the interface goes through run: the caller's guards
  // checked, the hook called, the call recorded, its injected failure
  // answered; then `body` runs under the lock. on_window and on_view also
  // find the record the operation is about.
  template <typename T, typename Body>
  Result<T> run(const std::string& operation, const std::string& label, Body&& body);
  template <typename T, typename Body>
  Result<T> on_window(const std::string& operation, const std::string& label, Body&& body);
  template <typename T, typename Body>
  Result<T> on_view(const std::string& operation, const std::string& label, Body&& body);
  Status change_sight(const std::string& operation, const std::string& label,
                      const std::function<void(Window&)>& change);
  // run's steps: outside the lock, the guard check and the hook; under it,
  // the record and the injected failure.
  void notify_call(const std::string& operation, const std::string& label);
  Status enter(const std::string& operation, const std::string& label);
  Window* find_window(const std::string& label);
  View* find_view(const std::string& label);
  void remove_window(const std::string& label, WindowEventHandler& handler_out);

  mutable std::recursive_mutex mutex_;
  GlobalKeyResult global_key_answer_ = GlobalKeyResult::Grabbed;
  std::optional<GlobalKey> global_key_;
  std::function<void()> global_key_pressed_;
  std::thread::id main_thread_;
  std::vector<std::string> order_;
  std::map<std::string, Window> windows_;
  std::vector<std::string> view_order_;
  std::map<std::string, View> views_;
  std::map<std::string, std::string> failures_;
  std::map<std::pair<std::string, std::string>, std::string> label_failures_;
  std::function<void(const std::string&, const std::string&)> call_hook_;
  std::vector<std::string> calls_;
  std::optional<Rect> monitor_{Rect{0, 0, 1920, 1080}};
  BridgeHandler bridge_;
  DropHandler drop_;
  std::function<Result<nlohmann::json>(const std::string&, const std::string&)> evaluator_;
  bool drop_evaluation_answers_ = false;
  IsolatedEvaluator isolated_evaluator_;
  std::string clipboard_;
  std::set<std::string> loading_views_;
  std::vector<std::string> pressed_keys_;
  std::optional<Rect> pointer_monitor_{Rect{0, 0, 1920, 1080}};
  std::vector<std::function<void()>> posted_;
  std::vector<std::pair<FileDialog, FileChosen>> file_dialogs_;
  std::vector<std::pair<ImageFetchRequest, ImageFetched>> image_fetches_;
  std::map<std::pair<std::string, std::string>, unsigned> find_matches_;
  std::string user_data_dir_ = "/tmp/talvio-fake-data";
  bool quit_ = false;
  bool compositing_ = true;
  std::set<std::string> profiles_in_use_;
  std::vector<std::string> cleared_profiles_;
  double desktop_text_scale_ = 1;
};

}  // namespace talvio::platform
