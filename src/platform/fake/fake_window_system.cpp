// The fake's records and what tests drive: failures and the hook set up, the
// calls read back, what the engine or the person would report. The
// interface's own operations are in fake_operations.cpp.
#include "platform/fake/fake_window_system.h"

#include <algorithm>

#include "common/guarded.h"
#include "platform/local_scheme.h"
#include "platform/page_api.h"

namespace talvio::platform {

using Lock = std::lock_guard<std::recursive_mutex>;

// As in a build with the test hooks, a call that would wait on the main loop
// aborts when its thread holds a guard.
FakeWindowSystem::FakeWindowSystem() : main_thread_(std::this_thread::get_id()) {
  held_guards::check_across_platform_calls(true);
}

void FakeWindowSystem::fail_operation(const std::string& operation, const std::string& message) {
  Lock lock(mutex_);
  failures_[operation] = message;
}

void FakeWindowSystem::fail_operation_on(const std::string& operation, const std::string& label,
                                         const std::string& message) {
  Lock lock(mutex_);
  label_failures_[{operation, label}] = message;
}

void FakeWindowSystem::set_call_hook(std::function<void(const std::string&, const std::string&)> hook) {
  Lock lock(mutex_);
  call_hook_ = std::move(hook);
}

void FakeWindowSystem::notify_call(const std::string& operation, const std::string& label) {
  if (!on_main_thread()) held_guards::expect_none(operation.c_str());
  std::function<void(const std::string&, const std::string&)> hook;
  {
    Lock lock(mutex_);
    hook = call_hook_;
  }
  if (hook) hook(operation, label);
}

void FakeWindowSystem::clear_failures() {
  Lock lock(mutex_);
  failures_.clear();
  label_failures_.clear();
}

std::vector<std::string> FakeWindowSystem::calls() const {
  Lock lock(mutex_);
  return calls_;
}

void FakeWindowSystem::clear_calls() {
  Lock lock(mutex_);
  calls_.clear();
}

std::optional<FakeWindowSystem::Window> FakeWindowSystem::window(const std::string& label) const {
  Lock lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::optional<FakeWindowSystem::View> FakeWindowSystem::view(const std::string& label) const {
  Lock lock(mutex_);
  auto it = views_.find(label);
  if (it == views_.end()) return std::nullopt;
  return it->second;
}

Status FakeWindowSystem::enter(const std::string& operation, const std::string& label) {
  calls_.push_back(label.empty() ? operation : operation + " " + label);
  auto it = failures_.find(operation);
  if (it != failures_.end()) return talvio::fail(it->second);
  auto on_label = label_failures_.find({operation, label});
  if (on_label != label_failures_.end()) return talvio::fail(on_label->second);
  return {};
}

FakeWindowSystem::Window* FakeWindowSystem::find_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

FakeWindowSystem::View* FakeWindowSystem::find_view(const std::string& label) {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : &it->second;
}

void FakeWindowSystem::set_page_uri(const std::string& view_label, const std::string& uri) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->uri = v->committed_uri = uri;
}

void FakeWindowSystem::set_back_history(const std::string& view_label, std::vector<HistoryEntry> entries) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->back_history = std::move(entries);
}

void FakeWindowSystem::set_monitor(std::optional<Rect> monitor) {
  Lock lock(mutex_);
  monitor_ = monitor;
}

void FakeWindowSystem::set_scale(const std::string& label, double scale) {
  Lock lock(mutex_);
  if (Window* w = find_window(label)) w->scale = scale;
}

void FakeWindowSystem::set_client_physical(const std::string& label, Rect rect) {
  Lock lock(mutex_);
  if (Window* w = find_window(label)) {
    w->client_physical = rect;
    w->physical_size_set = true;
  }
}

void FakeWindowSystem::set_compositing(bool compositing) {
  Lock lock(mutex_);
  compositing_ = compositing;
}

void FakeWindowSystem::set_profile_in_use(const std::string& folder, bool in_use) {
  Lock lock(mutex_);
  if (in_use) profiles_in_use_.insert(folder);
  else profiles_in_use_.erase(folder);
}

std::vector<std::string> FakeWindowSystem::cleared_profiles() const {
  Lock lock(mutex_);
  return cleared_profiles_;
}

void FakeWindowSystem::set_desktop_text_scale(double scale) {
  Lock lock(mutex_);
  desktop_text_scale_ = scale;
}

void FakeWindowSystem::set_global_key_answer(GlobalKeyResult answer) {
  Lock lock(mutex_);
  global_key_answer_ = answer;
}

std::optional<GlobalKey> FakeWindowSystem::global_key() const {
  Lock lock(mutex_);
  return global_key_;
}

bool FakeWindowSystem::press_global_key() {
  std::function<void()> pressed;
  {
    Lock lock(mutex_);
    pressed = global_key_pressed_;
  }
  if (!pressed) return false;
  pressed();
  return true;
}

void FakeWindowSystem::fire_window_event(const std::string& label, const WindowEvent& event) {
  WindowEventHandler handler;
  {
    Lock lock(mutex_);
    Window* w = find_window(label);
    if (!w) return;
    if (event.kind == WindowEvent::Kind::Resized) w->options.inner_size = event.size;
    if (event.kind == WindowEvent::Kind::ScaleChanged) w->scale = event.scale;
    if (event.kind == WindowEvent::Kind::FocusLost) w->focused = false;
    if (event.kind == WindowEvent::Kind::FocusGained) w->focused = true;
    handler = w->handler;
  }
  if (handler) handler(event);
}

void FakeWindowSystem::fire_title_changed(const std::string& view_label, const std::string& title) {
  std::function<void(const std::string&)> handler;
  {
    Lock lock(mutex_);
    if (View* v = find_view(view_label)) handler = v->options.on_title_changed;
  }
  if (handler) handler(title);
}

void FakeWindowSystem::fire_drop(const DroppedItems& items) {
  DropHandler handler;
  {
    Lock lock(mutex_);
    handler = drop_;
  }
  if (handler) handler(items);
}

void FakeWindowSystem::fire_open_link_in_new_tab(const std::string& view_label, const std::string& url) {
  std::function<void(const std::string&)> handler;
  {
    Lock lock(mutex_);
    if (View* v = find_view(view_label)) handler = v->options.on_open_link_in_new_tab;
  }
  if (handler) handler(url);
}

void FakeWindowSystem::fire_address_change(const std::string& view_label, const std::string& uri,
                                           AddressHandler WebViewOptions::*which) {
  AddressHandler handler;
  {
    Lock lock(mutex_);
    View* v = find_view(view_label);
    if (!v) return;
    v->uri = v->committed_uri = uri;
    handler = v->options.*which;
  }
  if (handler) handler(uri);
}

void FakeWindowSystem::fire_load_committed(const std::string& view_label, const std::string& uri) {
  fire_address_change(view_label, uri, &WebViewOptions::on_load_committed);
}

void FakeWindowSystem::fire_page_moved(const std::string& view_label, const std::string& uri) {
  fire_address_change(view_label, uri, &WebViewOptions::on_page_moved);
}

void FakeWindowSystem::fire_full_screen(const std::string& view_label, bool entered) {
  std::function<void(bool)> handler;
  {
    Lock lock(mutex_);
    View* v = find_view(view_label);
    if (!v) return;
    if (Window* w = find_window(v->window_label)) w->fullscreen = entered;
    handler = v->options.on_full_screen;
  }
  if (handler) handler(entered);
}

void FakeWindowSystem::fire_load_finished(const std::string& view_label, const std::string& uri) {
  std::function<void(const std::string&)> handler;
  {
    Lock lock(mutex_);
    View* v = find_view(view_label);
    if (!v) return;
    v->uri = uri;
    handler = v->options.on_load_finished;
  }
  if (handler) handler(uri);
}

void FakeWindowSystem::fire_web_process_ended(const std::string& view_label, WebProcessEnd why) {
  std::function<void(WebProcessEnd)> handler;
  {
    Lock lock(mutex_);
    View* v = find_view(view_label);
    if (!v) return;
    v->process_ended = true;
    handler = v->options.on_web_process_ended;
  }
  if (handler) handler(why);
}

void FakeWindowSystem::set_page_activity(const std::string& view_label, PageActivity activity) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->activity = activity;
}

void FakeWindowSystem::fire_page_signal(const std::string& view_label, const PageSignal& signal) {
  std::function<void(const PageSignal&)> handler;
  {
    Lock lock(mutex_);
    if (View* v = find_view(view_label)) handler = v->options.on_page_signal;
  }
  if (handler) handler(signal);
}

void FakeWindowSystem::set_observer_counts(const std::string& view_label, PageObserverCounts counts) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->observer = counts;
}

void FakeWindowSystem::set_scroll(const std::string& view_label, ScrollPosition position) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->scroll = position;
}

void FakeWindowSystem::set_history(const std::string& view_label, HistoryPosition history) {
  Lock lock(mutex_);
  if (View* v = find_view(view_label)) v->history = history;
}

void FakeWindowSystem::call_bridge(const BridgeCall& call, BridgeReply reply) {
  BridgeHandler handler;
  {
    Lock lock(mutex_);
    handler = bridge_;
  }
  if (!handler) {
    reply(BridgeOutcome::failure("no bridge handler"));
    return;
  }
  handler(call, std::move(reply));
}

void FakeWindowSystem::set_evaluator(
    std::function<Result<nlohmann::json>(const std::string&, const std::string&)> fn) {
  Lock lock(mutex_);
  evaluator_ = std::move(fn);
}

void FakeWindowSystem::run_posted() {
  std::vector<std::function<void()>> tasks;
  {
    Lock lock(mutex_);
    tasks.swap(posted_);
  }
  for (auto& task : tasks) task();
}

bool FakeWindowSystem::press_key(const std::string& window_label, const KeyInput& input) {
  KeyHandler handler;
  {
    Lock lock(mutex_);
    if (Window* w = find_window(window_label)) handler = w->key_handler;
  }
  return handler && handler(input);
}

void FakeWindowSystem::set_find_matches(const std::string& view_label, const std::string& text, unsigned matches) {
  Lock lock(mutex_);
  find_matches_[{view_label, text}] = matches;
}

void FakeWindowSystem::drop_evaluation_answers(bool drop) {
  Lock lock(mutex_);
  drop_evaluation_answers_ = drop;
}

void FakeWindowSystem::set_isolated_evaluator(IsolatedEvaluator fn) {
  Lock lock(mutex_);
  isolated_evaluator_ = std::move(fn);
}

void FakeWindowSystem::set_page_loading(const std::string& view_label, bool loading) {
  Lock lock(mutex_);
  if (loading) {
    loading_views_.insert(view_label);
  } else {
    loading_views_.erase(view_label);
  }
}

std::string FakeWindowSystem::clipboard_text() const {
  Lock lock(mutex_);
  return clipboard_;
}

std::vector<std::string> FakeWindowSystem::pressed_keys() const {
  Lock lock(mutex_);
  return pressed_keys_;
}

void FakeWindowSystem::set_pointer_monitor(std::optional<Rect> monitor) {
  Lock lock(mutex_);
  pointer_monitor_ = monitor;
}

std::vector<FileDialog> FakeWindowSystem::file_dialogs() const {
  Lock lock(mutex_);
  std::vector<FileDialog> out;
  for (const auto& [dialog, done] : file_dialogs_) out.push_back(dialog);
  return out;
}

bool FakeWindowSystem::answer_file_dialog(std::optional<std::string> path) {
  FileChosen done;
  {
    Lock lock(mutex_);
    if (file_dialogs_.empty()) return false;
    done = std::move(file_dialogs_.front().second);
    file_dialogs_.erase(file_dialogs_.begin());
  }
  done(std::move(path));
  return true;
}

std::vector<FakeWindowSystem::ImageFetchRequest> FakeWindowSystem::image_fetches() const {
  Lock lock(mutex_);
  std::vector<ImageFetchRequest> out;
  for (const auto& [request, done] : image_fetches_) out.push_back(request);
  return out;
}

bool FakeWindowSystem::answer_image_fetch(Result<FetchedImage> answer) {
  ImageFetched done;
  {
    Lock lock(mutex_);
    if (image_fetches_.empty()) return false;
    done = std::move(image_fetches_.front().second);
    image_fetches_.erase(image_fetches_.begin());
  }
  done(std::move(answer));
  return true;
}

bool FakeWindowSystem::quit_requested() const {
  Lock lock(mutex_);
  return quit_;
}

void FakeWindowSystem::set_user_data_dir(std::string dir) {
  Lock lock(mutex_);
  user_data_dir_ = std::move(dir);
}

}  // namespace talvio::platform
