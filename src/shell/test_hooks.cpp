#include "shell/test_hooks.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/wait.h"
#include "store/state_store.h"

namespace talvio::shell {
namespace {

using nlohmann::json;
constexpr size_t kMaxRequestBytes = 64u << 20;

json rect_fields(json object, const platform::Rect& rect) {
  object["x"] = rect.x;
  object["y"] = rect.y;
  object["width"] = rect.width;
  object["height"] = rect.height;
  return object;
}

Result<std::string> string_member(const json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end() || !it->is_string()) return fail(std::string("'") + name + "' must be a string");
  return it->get<std::string>();
}

Result<json> from_status(const Status& status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TestHooks::TestHooks(platform::WindowSystem& windows, StateRegistry& states)
    : windows_(windows), states_(states) {}

TestHooks::~TestHooks() { stop(); }

Status TestHooks::start(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return fail("test socket path is empty or too long");
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("test socket: ") + std::strerror(errno));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ::unlink(path.c_str());
  // Nobody but the owner may ever connect, not even between bind and chmod.
  mode_t previous = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::umask(previous);
  if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    std::string error = std::strerror(errno);
    ::close(fd);
    return fail("test socket: " + error);
  }
  path_ = path;
  listen_fd_ = fd;
  acceptor_ = std::thread([this] { accept_loop(); });
  return {};
}

void TestHooks::stop() {
  if (stopping_.exchange(true)) return;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(path_.c_str());
    listen_fd_ = -1;
  }
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    for (int fd : connection_fds_) ::shutdown(fd, SHUT_RDWR);
    connections.swap(connections_);
  }
  for (auto& thread : connections) thread.join();
}

void TestHooks::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard<std::mutex> lock(connections_mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    connection_fds_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestHooks::serve(int fd) {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    size_t newline;
    bool open = true;
    while (open && (newline = buffer.find('\n')) != std::string::npos) {
      std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      open = write_all(fd, handle_line(line) + "\n");
    }
    if (!open) break;
    if (buffer.size() > kMaxRequestBytes) {
      write_all(fd, handle_line("") + "\n");
      break;
    }
  }
  std::lock_guard<std::mutex> lock(connections_mutex_);
  for (auto& open_fd : connection_fds_) {
    if (open_fd == fd) open_fd = -1;
  }
  ::close(fd);
}

std::string TestHooks::handle_line(const std::string& line) {
  json request = json::parse(line, nullptr, /*allow_exceptions=*/false);
  json reply = request.is_object() ? handle(request) : json{{"ok", false}, {"error", "request is not a JSON object"}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

json TestHooks::handle(const json& request) {
  ++busy_;
  Result<json> result = fail("unknown op");
  auto op = string_member(request, "op");
  if (!op) {
    result = fail(op.error());
  } else if (*op == "windows") {
    result = op_windows();
  } else if (*op == "views") {
    result = op_views(request);
  } else if (*op == "eval") {
    result = op_eval(request);
  } else if (*op == "window") {
    result = op_window(request);
  } else if (*op == "state") {
    result = states_.snapshot();
  } else if (*op == "add_view") {
    result = op_add_view(request);
  } else if (*op == "permission_questions") {
    result = op_permission_questions();
  } else if (*op == "permission_answer") {
    result = op_permission_answer(request);
  } else if (*op == "notifications") {
    result = op_notifications();
  } else if (*op == "notification_action") {
    result = op_notification_action(request);
  } else if (*op == "file_dialogs") {
    result = op_file_dialogs();
  } else if (*op == "file_dialog_answer") {
    result = op_file_dialog_answer(request);
  } else if (*op == "store_clock") {
    result = op_store_clock(request);
  } else if (*op == "context_menus") {
    result = op_context_menus();
  } else if (*op == "quit") {
    windows_.quit();
    result = json(nullptr);
  } else if (auto extra = extra_ops_.find(*op); extra != extra_ops_.end()) {
    result = extra->second(request);
  } else {
    result = fail("unknown op '" + *op + "'");
  }
  --busy_;
  if (!result) return {{"ok", false}, {"error", result.error()}};
  return {{"ok", true}, {"value", std::move(result).value()}};
}

Result<json> TestHooks::op_windows() {
  json out = json::array();
  for (const auto& label : windows_.window_labels()) {
    auto info = windows_.window_info(label);
    if (!info) continue;  // destroyed meanwhile
    json entry = {{"label", info->label},         {"title", info->title},
                  {"visible", info->visible},     {"focused", info->focused},
                  {"minimized", info->minimized}, {"maximized", info->maximized},
                  {"fullscreen", info->fullscreen}, {"inSight", info->in_sight},
                  {"resizeEdges", info->resize_edges},
                  {"decorated", info->decorated}, {"keepAbove", info->keep_above},
                  {"skipTaskbar", info->skip_taskbar}, {"urgent", info->urgent}, {"scale", info->scale}};
    out.push_back(rect_fields(std::move(entry), info->client));
  }
  return out;
}

Result<json> TestHooks::op_views(const json& request) {
  auto window = string_member(request, "window");
  if (!window) return fail(window.error());
  if (!windows_.window_exists(*window)) return fail("no window labelled '" + *window + "'");
  json out = json::array();
  for (const auto& view : windows_.web_views(*window)) {
    json entry = {{"label", view.label}, {"uri", view.uri}, {"visible", view.visible}, {"zoom", view.zoom},
                 {"webrtc", view.webrtc}};
    out.push_back(rect_fields(std::move(entry), view.bounds));
  }
  return out;
}

Result<json> TestHooks::op_eval(const json& request) {
  auto view = string_member(request, "view");
  if (!view) return fail(view.error());
  auto js = string_member(request, "js");
  if (!js) return fail(js.error());
  return platform::evaluate_and_wait(windows_, *view, *js);
}

Result<json> TestHooks::op_window(const json& request) {
  auto label = string_member(request, "label");
  if (!label) return fail(label.error());
  auto action = string_member(request, "action");
  if (!action) return fail(action.error());
  if (*action == "close") return from_status(windows_.close_window(*label));
  if (*action == "minimize") return from_status(windows_.minimize_window(*label));
  if (*action == "restore") return from_status(windows_.restore_window(*label));
  if (*action == "focus") return from_status(windows_.focus_window(*label));
  if (*action == "maximize") {
    auto maximized = windows_.is_maximized(*label);
    if (!maximized) return fail(maximized.error());
    if (*maximized) return json(nullptr);
    return from_status(windows_.toggle_maximize(*label));
  }
  if (*action == "move") {
    auto x = request.find("x");
    auto y = request.find("y");
    if (x == request.end() || y == request.end() || !x->is_number_integer() || !y->is_number_integer()) {
      return fail("move needs integer 'x' and 'y'");
    }
    auto scale = windows_.scale_factor(*label);
    if (!scale) return fail(scale.error());
    return from_status(windows_.move_physical(*label, static_cast<int>(x->get<int>() * *scale),
                                              static_cast<int>(y->get<int>() * *scale)));
  }
  if (*action == "resize") {
    auto width = request.find("width");
    auto height = request.find("height");
    if (width == request.end() || height == request.end() || !width->is_number_integer() ||
        !height->is_number_integer()) {
      return fail("resize needs integer 'width' and 'height'");
    }
    return from_status(windows_.set_inner_size(*label, {width->get<int>(), height->get<int>()}));
  }
  return fail("unknown window action '" + *action + "'");
}

// Test-only: a window with one web view of a chosen label, so tests can reach
// labels (home tabs, site tabs, top bars) before any command makes them.
Result<json> TestHooks::op_add_view(const json& request) {
  auto window = string_member(request, "window");
  if (!window) return fail(window.error());
  auto label = string_member(request, "label");
  if (!label) return fail(label.error());
  platform::WebViewOptions view;
  view.label = *label;
  if (auto page = string_member(request, "page")) {
    view.page = platform::PageAddress::local(*page);
  } else if (auto url = string_member(request, "url")) {
    view.page = platform::PageAddress::web(*url);
  } else {
    return fail("add_view needs 'page' (local path) or 'url'");
  }
  if (!windows_.window_exists(*window)) {
    platform::WindowOptions options;
    options.label = *window;
    options.title = *window;
    options.inner_size = {800, 600};
    if (auto status = windows_.create_window(options); !status) return fail(status.error());
  }
  auto bounds = request.find("bounds");
  if (bounds != request.end() && bounds->is_object()) {
    view.bounds = {bounds->value("x", 0), bounds->value("y", 0), bounds->value("width", 100),
                   bounds->value("height", 100)};
  } else {
    view.fill_window = true;
  }
  return from_status(windows_.add_web_view(*window, view));
}

void TestHooks::add_op(const std::string& name, Op op) { extra_ops_[name] = std::move(op); }

void TestHooks::ask_permission(json question, std::function<void(bool, bool)> done) {
  std::lock_guard<std::mutex> lock(records_mutex_);
  permissions_asked_.push_back({std::move(question), std::move(done)});
}

void TestHooks::record_notification(const std::string& title, const std::string& body) {
  std::lock_guard<std::mutex> lock(records_mutex_);
  notifications_.push_back({{"title", title}, {"body", body}});
}

void TestHooks::record_notification(const std::string& title, const std::string& body, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(records_mutex_);
  notification_actions_[notifications_.size()] = std::move(action);
  notifications_.push_back({{"title", title}, {"body", body}, {"clickable", true}});
}

Result<json> TestHooks::op_notification_action(const json& request) {
  auto index = request.find("index");
  if (index == request.end() || !index->is_number_integer() || index->get<long long>() < 0) {
    return fail("'index' must be a notice's number");
  }
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> lock(records_mutex_);
    auto it = notification_actions_.find(index->get<std::size_t>());
    if (it == notification_actions_.end()) return fail("that notice has no action");
    action = it->second;
  }
  windows_.post_to_main(std::move(action));
  return json(nullptr);
}

// Every question asked so far, oldest first, with whether it still waits.
Result<json> TestHooks::op_permission_questions() {
  std::lock_guard<std::mutex> lock(records_mutex_);
  json out = json::array();
  for (const auto& asked : permissions_asked_) {
    json entry = asked.question;
    entry["pending"] = static_cast<bool>(asked.done);
    out.push_back(std::move(entry));
  }
  return out;
}

// Answers the oldest waiting question as the person would in the dialog.
Result<json> TestHooks::op_permission_answer(const json& request) {
  auto allow = request.find("allow");
  if (allow == request.end() || !allow->is_boolean()) return fail("'allow' must be a boolean");
  auto remember = request.find("remember");
  bool remembered = remember != request.end() && remember->is_boolean() && remember->get<bool>();
  std::function<void(bool, bool)> done;
  {
    std::lock_guard<std::mutex> lock(records_mutex_);
    for (auto& asked : permissions_asked_) {
      if (!asked.done) continue;
      done.swap(asked.done);
      break;
    }
  }
  if (!done) return fail("no permission question is waiting");
  done(allow->get<bool>(), remembered);
  return json(nullptr);
}

void TestHooks::record_context_menu(const std::string& view, const std::vector<std::string>& entries) {
  std::lock_guard<std::mutex> lock(records_mutex_);
  context_menus_.push_back({{"view", view}, {"entries", entries}});
}

// Every context menu shown so far, oldest first: {view, entries}.
Result<json> TestHooks::op_context_menus() {
  std::lock_guard<std::mutex> lock(records_mutex_);
  return context_menus_;
}

Result<json> TestHooks::op_notifications() {
  std::lock_guard<std::mutex> lock(records_mutex_);
  return notifications_;
}

void TestHooks::choose_file(const platform::FileDialog& dialog, platform::FileChosen done) {
  json patterns = dialog.patterns;
  json asked = {{"purpose", dialog.purpose == platform::FileDialog::Purpose::Save ? "save" : "open"},
                {"window", dialog.window_label},
                {"title", dialog.title},
                {"suggestedName", dialog.suggested_name},
                {"patterns", patterns}};
  std::lock_guard<std::mutex> lock(records_mutex_);
  files_asked_.push_back({std::move(asked), std::move(done)});
}

// Every file dialog asked for so far, oldest first, with whether it still waits.
Result<json> TestHooks::op_file_dialogs() {
  std::lock_guard<std::mutex> lock(records_mutex_);
  json out = json::array();
  for (const auto& asked : files_asked_) {
    json entry = asked.dialog;
    entry["pending"] = static_cast<bool>(asked.done);
    out.push_back(std::move(entry));
  }
  return out;
}

// Answers the oldest waiting file dialog: {"path": "..."} as a choice, {"path": null} as Cancel.
Result<json> TestHooks::op_file_dialog_answer(const json& request) {
  auto path = request.find("path");
  if (path == request.end() || !(path->is_string() || path->is_null())) return fail("'path' must be a string or null");
  platform::FileChosen done;
  {
    std::lock_guard<std::mutex> lock(records_mutex_);
    for (auto& asked : files_asked_) {
      if (!asked.done) continue;
      done.swap(asked.done);
      break;
    }
  }
  if (!done) return fail("no file dialog is waiting");
  done(path->is_string() ? std::optional<std::string>(path->get<std::string>()) : std::nullopt);
  return json(nullptr);
}

// The time the store names backups by: {"ms": milliseconds since 1970} holds it there, {"ms": null} lets it run.
Result<json> TestHooks::op_store_clock(const json& request) {
  auto ms = request.find("ms");
  if (ms == request.end() || !(ms->is_number_integer() || ms->is_null())) return fail("'ms' must be an integer or null");
  if (ms->is_null()) {
    store::process_state_store().set_clock(nullptr);
  } else {
    const store::TimePoint fixed{std::chrono::milliseconds(ms->get<long long>())};
    store::process_state_store().set_clock([fixed] { return fixed; });
  }
  return json(nullptr);
}

}  // namespace talvio::shell
