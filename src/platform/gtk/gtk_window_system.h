// The window system on GTK 3 + WebKitGTK 4.1. This header is plain C++: the
// GTK and WebKit types stay inside this folder's .cpp files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/gtk/gtk_site_hooks.h"
#include "platform/window_system.h"

namespace talvio::platform::gtk {

struct GtkOptions {
  std::string program_name;          // the application identifier (window class)
  std::string application_name;      // shown by the desktop, and named in the agent sites see
  std::string application_version;   // named in the agent sites see
  std::string default_profile_folder;  // web profile of local pages and unprofiled site views
  std::vector<std::string> spell_languages;  // dictionaries of the spell checker, in order; none: off
  bool mock_capture_devices = false;   // test builds: a fake microphone and camera
  // A web process using more memory than this is ended (0: the engine's own
  // limits, which never end one); checked every poll interval (0: the engine's).
  unsigned web_memory_limit_mb = 0;
  double memory_poll_interval_s = 0;
};

// The user's data folder (XDG data home).
std::string user_data_dir();
// The spell checker's dictionaries for the person's locale (English when the
// locale's languages have none installed).
std::vector<std::string> spell_checking_languages();
// Every file the local scheme serves ("index.html", "favicons/index.json", …).
std::vector<std::string> local_files();

class GtkWindowSystem : public WindowSystem {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread.
  static Result<std::unique_ptr<GtkWindowSystem>> create(int* argc, char*** argv, const GtkOptions& options);
  ~GtkWindowSystem() override;

  // Runs the main loop until the last window is destroyed or quit() is called.
  void run();
  // After run(): keeps serving posted work until `done` holds or the time is up.
  bool pump_until(const std::function<bool()>& done, int timeout_ms);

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
  Status show_notice(const std::string& label, const WindowNotice& notice) override;  // gtk_notice.cpp
  Status hide_notice(const std::string& label) override;
  Status set_urgent(const std::string& label, bool urgent) override;  // gtk_page_activity.cpp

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
  // gtk_isolated.cpp
  void evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                         const nlohmann::json& arguments,
                         std::function<void(Result<nlohmann::json>)> done) override;
  Status set_clipboard_text(const std::string& text) override;
  Result<bool> page_loading(const std::string& label) override;
  Status press_key(const std::string& label, const std::string& key) override;
  Result<std::optional<Rect>> pointer_monitor_rect_physical() override;
  Status emit_event(const std::string& label, const std::string& event,
                    const nlohmann::json& payload) override;
  // gtk_page_life.cpp
  Result<PageActivity> page_activity(const std::string& label) override;
  void read_page_observer(const std::string& label,
                          std::function<void(Result<PageObserverCounts>)> done) override;  // gtk_page_activity.cpp
  Status end_web_process(const std::string& label) override;
  Result<HistoryPosition> history_position(const std::string& label) override;
  Status show_memory_page(const std::string& label, const std::string& address) override;
  void scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) override;
  Status scroll_to(const std::string& label, ScrollPosition position) override;
  void set_bridge_handler(BridgeHandler handler) override;
  void choose_file(const FileDialog& dialog, FileChosen done) override;  // gtk_file_dialog.cpp
  void set_drop_handler(DropHandler handler) override;
  void fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) override;  // gtk_image_fetch.cpp
  bool profile_in_use(const std::string& folder) override;
  void clear_profile_data(const std::string& folder, std::function<void(Status)> done) override;
  bool compositing() override;
  double desktop_text_scale() override;  // gtk_text_scale.cpp
  GlobalKeyResult grab_global_key(const GlobalKey& key, std::function<void()> pressed) override;  // gtk_global_key.cpp
  Status release_global_key() override;
  void quit() override;
  void post_to_main(std::function<void()> task) override;
  bool on_main_thread() const override;
  std::string user_data_dir() override;

  // Downloads and site permission requests of every web view, and the
  // dialog that asks the person about one (gtk_downloads.cpp, gtk_permissions.cpp).
  void set_download_hooks(DownloadHooks hooks);
  // On quitting: every download still running is cancelled (its hooks are told).
  void cancel_downloads();
  void set_permission_handler(SitePermissionHandler handler);
  // Notices site pages show (gtk_notices.cpp); without a handler none is shown.
  void set_site_notice_handler(SiteNoticeHandler handler);
  void set_context_menu_observer(ContextMenuObserver observer);
  void set_ask_about_hooks(AskAboutHooks hooks);
  // The dialog goes with the asking view (and its window) and passes the
  // window's shortcut keys on to it, as does the sign-in dialog.
  void ask_permission(const std::string& window_label, const std::string& view_label, const std::string& message,
                      const std::string& detail, PermissionDialogDone done, const std::string& deny_label = "Deny",
                      bool offer_remember = true);
  void set_sign_in_hooks(SignInHooks hooks);  // gtk_http_auth.cpp
  // For tests: the texts shown in each sign-in dialog open now.
  std::vector<std::vector<std::string>> sign_in_dialog_texts();
  // Who may show a print dialog, and what became of each (gtk_print.cpp).
  void set_print_hooks(PrintHooks hooks);
  // For tests: the print dialogs shown so far, oldest first, and Cancel
  // pressed in the oldest open one (of view `view_label` when not empty).
  std::vector<PrintDialogInfo> print_dialogs();
  Status cancel_print_dialog(const std::string& view_label);

  // For tests: every request of the local scheme is reported to `observer`
  // (on the main thread); while held, local answers wait until released.
  void set_local_request_observer(std::function<void(const std::string& uri)> observer);
  // For tests: every navigation a page asks for, and whether it may go.
  void set_navigation_observer(std::function<void(const std::string& view, const std::string& uri, bool allowed)> observer);
  void hold_local_responses(bool hold);
  // For tests: the window's notice as drawn, and whether it lies above every
  // web view and stand-in of the window.
  struct NoticeInfo {
    std::string title;
    std::string detail;
    bool visible = false;  // shown, and drawn in a shown window
    Rect bounds;           // logical, inside the window
    bool above_views = false;
    unsigned shown = 0;    // how many times it was shown
  };
  Result<NoticeInfo> notice_info(const std::string& window_label);

  struct State;  // main-thread state, defined in gtk_state.h

 private:
  explicit GtkWindowSystem(std::unique_ptr<State> state);

  // Runs `fn` on the main thread and returns its answer: at once on the main
  // thread, else posted to the main loop and waited for (`call` names the
  // operation when a guard held across it aborts a build with the test hooks).
  template <typename T>
  T on_main(std::function<T()> fn, const char* call = __builtin_FUNCTION());

  std::unique_ptr<State> state_;
};

}  // namespace talvio::platform::gtk
