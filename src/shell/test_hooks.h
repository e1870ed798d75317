// The test control socket (only in builds with test hooks): one JSON request
// per line in, one JSON reply per line out, so end-to-end tests can list
// windows and web views, run script in any view and act on windows as a
// person would.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/window_system.h"
#include "shell/state_registry.h"

namespace talvio::shell {

class TestHooks {
 public:
  TestHooks(platform::WindowSystem& windows, StateRegistry& states);
  ~TestHooks();

  // Listens on a Unix socket at `path` (mode 0600), replacing a stale one.
  Status start(const std::string& path);
  // Stops listening and ends every connection; waits for their threads.
  void stop();
  // True when no request is being answered.
  bool idle() const { return busy_.load() == 0; }

  // One request line to its reply line (without the newline).
  std::string handle_line(const std::string& line);
  // {"ok":true,"value":…} or {"ok":false,"error":"…"}.
  nlohmann::json handle(const nlohmann::json& request);

  // Stands in for the site permission dialog: the question is recorded and
  // waits until a test answers it ("permission_questions", "permission_answer").
  void ask_permission(nlohmann::json question, std::function<void(bool allow, bool remember)> done);
  // Stands in for the file dialog: the request is recorded and waits until a
  // test answers it ("file_dialogs", "file_dialog_answer").
  void choose_file(const platform::FileDialog& dialog, platform::FileChosen done);
  // Records a desktop notice so tests can read it ("notifications").
  void record_notification(const std::string& title, const std::string& body);
  // One whose click does `action` (on the main loop): "notification_action"
  // with its index among the notices clicks it as the person would.
  void record_notification(const std::string& title, const std::string& body, std::function<void()> action);
  // A context menu as it was shown.
  void record_context_menu(const std::string& view, const std::vector<std::string>& entries);

  // An op of the window system's own (what only the real engine can do),
  // answered like the built-in ones. Added before start().
  using Op = std::function<Result<nlohmann::json>(const nlohmann::json& request)>;
  void add_op(const std::string& name, Op op);

 private:
  void accept_loop();
  void serve(int fd);
  Result<nlohmann::json> op_windows();
  Result<nlohmann::json> op_views(const nlohmann::json& request);
  Result<nlohmann::json> op_eval(const nlohmann::json& request);
  Result<nlohmann::json> op_window(const nlohmann::json& request);
  Result<nlohmann::json> op_add_view(const nlohmann::json& request);
  Result<nlohmann::json> op_permission_questions();
  Result<nlohmann::json> op_permission_answer(const nlohmann::json& request);
  Result<nlohmann::json> op_notifications();
  Result<nlohmann::json> op_notification_action(const nlohmann::json& request);
  Result<nlohmann::json> op_file_dialogs();
  Result<nlohmann::json> op_file_dialog_answer(const nlohmann::json& request);
  Result<nlohmann::json> op_store_clock(const nlohmann::json& request);
  Result<nlohmann::json> op_context_menus();

  platform::WindowSystem& windows_;
  StateRegistry& states_;
  std::map<std::string, Op> extra_ops_;
  std::string path_;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> busy_{0};
  std::thread acceptor_;
  std::mutex connections_mutex_;
  std::vector<int> connection_fds_;
  std::vector<std::thread> connections_;

  struct AskedPermission {
    nlohmann::json question;
    std::function<void(bool, bool)> done;  // empty once answered
  };
  std::mutex records_mutex_;
  std::vector<AskedPermission> permissions_asked_;
  nlohmann::json notifications_ = nlohmann::json::array();
  std::map<std::size_t, std::function<void()>> notification_actions_;  // by index in notifications_
  struct AskedFile {
    nlohmann::json dialog;
    platform::FileChosen done;  // empty once answered
  };
  std::vector<AskedFile> files_asked_;
  nlohmann::json context_menus_ = nlohmann::json::array();
};

}  // namespace talvio::shell
