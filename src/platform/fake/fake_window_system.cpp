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

// Shorthands for the common shape of an operation on one window or view.
#define FAKE_ENTER(op, label)                      \
  notify_call(op, label);                          \
  Lock lock(mutex_);                               \
  if (auto status = enter(op, label); !status) return status
#define FAKE_WINDOW(op, label)                                   \
  FAKE_ENTER(op, label);                                         \
  Window* w = find_window(label);                                \
  if (!w) return talvio::fail("no window labelled '" + (label) + "'")
#define FAKE_VIEW(op, label)                                     \
  FAKE_ENTER(op, label);                                         \
  View* v = find_view(label);                                    \
  if (!v) return talvio::fail("no web view labelled '" + (label) + "'")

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

bool FakeWindowSystem::compositing() {
  Lock lock(mutex_);
  return compositing_;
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

Status FakeWindowSystem::create_window(const WindowOptions& options) {
  FAKE_ENTER("create_window", options.label);
  if (windows_.count(options.label)) return talvio::fail("a window labelled '" + options.label + "' already exists");
  Window w;
  w.options = options;
  w.visible = options.visible;
  w.client_physical = {100, 100, options.inner_size.width, options.inner_size.height};
  windows_[options.label] = std::move(w);
  order_.push_back(options.label);
  return {};
}

bool FakeWindowSystem::window_exists(const std::string& label) {
  notify_call("window_exists", label);
  Lock lock(mutex_);
  return windows_.count(label) > 0;
}

std::vector<std::string> FakeWindowSystem::window_labels() {
  Lock lock(mutex_);
  return order_;
}

Result<WindowInfo> FakeWindowSystem::window_info(const std::string& label) {
  Lock lock(mutex_);
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  WindowInfo info;
  info.label = label;
  info.title = w->options.title;
  info.visible = w->visible;
  info.focused = w->focused;
  info.minimized = w->minimized;
  info.maximized = w->maximized;
  info.fullscreen = w->fullscreen;
  info.in_sight = w->visible && !w->minimized;
  info.resize_edges = !w->options.decorated && w->options.resizable && !w->maximized && !w->fullscreen;
  info.decorated = w->options.decorated;
  info.keep_above = w->options.keep_above;
  info.skip_taskbar = w->options.skip_taskbar;
  info.urgent = w->urgent;
  info.client = {static_cast<int>(w->client_physical.x / w->scale), static_cast<int>(w->client_physical.y / w->scale),
                 w->options.inner_size.width, w->options.inner_size.height};
  info.scale = static_cast<int>(w->scale);
  return info;
}

Status FakeWindowSystem::set_title(const std::string& label, const std::string& title) {
  FAKE_WINDOW("set_title", label);
  w->options.title = title;
  return {};
}

Status FakeWindowSystem::set_inner_size(const std::string& label, Size size) {
  FAKE_WINDOW("set_inner_size", label);
  w->options.inner_size = size;
  w->physical_size_set = false;
  return {};
}

Status FakeWindowSystem::set_min_inner_size(const std::string& label, Size size) {
  FAKE_WINDOW("set_min_inner_size", label);
  w->options.min_inner_size = size;
  return {};
}

Status FakeWindowSystem::set_always_on_top(const std::string& label, bool on_top) {
  FAKE_WINDOW("set_always_on_top", label);
  w->options.keep_above = on_top;
  return {};
}

Status FakeWindowSystem::show_window(const std::string& label) {
  FAKE_WINDOW("show_window", label);
  w->visible = true;
  return {};
}

Status FakeWindowSystem::hide_window(const std::string& label) {
  FAKE_WINDOW("hide_window", label);
  w->visible = false;
  w->focused = false;
  return {};
}

Status FakeWindowSystem::minimize_window(const std::string& label) {
  FAKE_WINDOW("minimize_window", label);
  w->minimized = true;
  w->focused = false;
  return {};
}

Status FakeWindowSystem::restore_window(const std::string& label) {
  FAKE_WINDOW("restore_window", label);
  w->minimized = false;
  return {};
}

Status FakeWindowSystem::toggle_maximize(const std::string& label) {
  FAKE_WINDOW("toggle_maximize", label);
  w->maximized = !w->maximized;
  return {};
}

Result<bool> FakeWindowSystem::is_maximized(const std::string& label) {
  notify_call("is_maximized", label);
  Lock lock(mutex_);
  if (auto status = enter("is_maximized", label); !status) return talvio::fail(status.error());
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  return w->maximized;
}

Status FakeWindowSystem::focus_window(const std::string& label) {
  FAKE_WINDOW("focus_window", label);
  for (auto& [name, other] : windows_) other.focused = false;
  w->focused = true;
  return {};
}

Result<bool> FakeWindowSystem::is_focused(const std::string& label) {
  notify_call("is_focused", label);
  Lock lock(mutex_);
  if (auto status = enter("is_focused", label); !status) return talvio::fail(status.error());
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  return w->focused;
}

Status FakeWindowSystem::close_window(const std::string& label) {
  {
    FAKE_WINDOW("close_window", label);
  }
  return destroy_window(label);
}

void FakeWindowSystem::remove_window(const std::string& label, WindowEventHandler& handler_out) {
  handler_out = windows_[label].handler;
  windows_.erase(label);
  order_.erase(std::remove(order_.begin(), order_.end(), label), order_.end());
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->second.window_label == label) {
      view_order_.erase(std::remove(view_order_.begin(), view_order_.end(), it->first), view_order_.end());
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
}

Status FakeWindowSystem::destroy_window(const std::string& label) {
  WindowEventHandler handler;
  {
    FAKE_WINDOW("destroy_window", label);
    remove_window(label, handler);
  }
  if (handler) handler(WindowEvent{WindowEvent::Kind::Destroyed, {}, 1});
  return {};
}

Status FakeWindowSystem::start_dragging(const std::string& label) {
  FAKE_WINDOW("start_dragging", label);
  return {};
}

Result<Size> FakeWindowSystem::inner_size(const std::string& label) {
  notify_call("inner_size", label);
  Lock lock(mutex_);
  if (auto status = enter("inner_size", label); !status) return talvio::fail(status.error());
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  return w->options.inner_size;
}

Result<double> FakeWindowSystem::scale_factor(const std::string& label) {
  notify_call("scale_factor", label);
  Lock lock(mutex_);
  if (auto status = enter("scale_factor", label); !status) return talvio::fail(status.error());
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  return w->scale;
}

Result<Rect> FakeWindowSystem::client_rect_physical(const std::string& label) {
  notify_call("client_rect_physical", label);
  Lock lock(mutex_);
  if (auto status = enter("client_rect_physical", label); !status) return talvio::fail(status.error());
  Window* w = find_window(label);
  if (!w) return talvio::fail("no window labelled '" + label + "'");
  if (w->physical_size_set) return w->client_physical;
  return Rect{w->client_physical.x, w->client_physical.y, static_cast<int>(w->options.inner_size.width * w->scale),
              static_cast<int>(w->options.inner_size.height * w->scale)};
}

Result<std::optional<Rect>> FakeWindowSystem::monitor_rect_physical(const std::string& label) {
  notify_call("monitor_rect_physical", label);
  Lock lock(mutex_);
  if (auto status = enter("monitor_rect_physical", label); !status) return talvio::fail(status.error());
  if (!find_window(label)) return talvio::fail("no window labelled '" + label + "'");
  return monitor_;
}

Status FakeWindowSystem::move_physical(const std::string& label, int x, int y) {
  FAKE_WINDOW("move_physical", label);
  w->client_physical.x = x;
  w->client_physical.y = y;
  return {};
}

Status FakeWindowSystem::set_window_event_handler(const std::string& label, WindowEventHandler handler) {
  FAKE_WINDOW("set_window_event_handler", label);
  w->handler = std::move(handler);
  return {};
}

Status FakeWindowSystem::set_key_handler(const std::string& label, KeyHandler handler) {
  FAKE_WINDOW("set_key_handler", label);
  w->key_handler = std::move(handler);
  return {};
}

Status FakeWindowSystem::set_fullscreen(const std::string& label, bool fullscreen) {
  FAKE_WINDOW("set_fullscreen", label);
  w->fullscreen = fullscreen;
  return {};
}

Status FakeWindowSystem::show_notice(const std::string& label, const WindowNotice& notice) {
  FAKE_WINDOW("show_notice", label);
  w->notice = notice;
  ++w->notices_shown;
  return {};
}

Status FakeWindowSystem::hide_notice(const std::string& label) {
  FAKE_WINDOW("hide_notice", label);
  w->notice.reset();
  return {};
}

Status FakeWindowSystem::set_urgent(const std::string& label, bool urgent) {
  FAKE_WINDOW("set_urgent", label);
  w->urgent = urgent;
  return {};
}

bool FakeWindowSystem::press_key(const std::string& window_label, const KeyInput& input) {
  KeyHandler handler;
  {
    Lock lock(mutex_);
    if (Window* w = find_window(window_label)) handler = w->key_handler;
  }
  return handler && handler(input);
}

Status FakeWindowSystem::add_web_view(const std::string& window_label, const WebViewOptions& options) {
  FAKE_ENTER("add_web_view", options.label);
  if (!find_window(window_label)) return talvio::fail("no window labelled '" + window_label + "'");
  if (views_.count(options.label)) return talvio::fail("a web view labelled '" + options.label + "' already exists");
  View v;
  v.options = options;
  v.window_label = window_label;
  v.uri = options.page.kind == PageAddress::Kind::Local ? local_page_uri(options.page.value)
                                                        : options.page.value;
  v.committed_uri = v.uri;  // a view's first page commits at once here; navigate() leaves a load pending
  views_[options.label] = std::move(v);
  view_order_.push_back(options.label);
  return {};
}

bool FakeWindowSystem::web_view_exists(const std::string& label) {
  notify_call("web_view_exists", label);
  Lock lock(mutex_);
  return views_.count(label) > 0;
}

std::vector<WebViewInfo> FakeWindowSystem::web_views(const std::string& window_label) {
  Lock lock(mutex_);
  std::vector<WebViewInfo> out;
  for (const auto& label : view_order_) {
    const View& v = views_.at(label);
    if (v.window_label != window_label) continue;
    out.push_back({label, v.window_label, v.uri, v.visible, v.options.bounds, v.zoom});
  }
  return out;
}

Result<std::string> FakeWindowSystem::window_of_web_view(const std::string& label) {
  Lock lock(mutex_);
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->window_label;
}

Status FakeWindowSystem::show_web_view(const std::string& label) {
  FAKE_VIEW("show_web_view", label);
  v->visible = true;
  return {};
}

Status FakeWindowSystem::hide_web_view(const std::string& label) {
  FAKE_VIEW("hide_web_view", label);
  v->visible = false;
  return {};
}

Status FakeWindowSystem::focus_web_view(const std::string& label) {
  FAKE_VIEW("focus_web_view", label);
  for (auto& [name, other] : views_) other.focused = false;
  v->focused = true;
  return {};
}

Status FakeWindowSystem::set_web_view_bounds(const std::string& label, Rect bounds) {
  FAKE_VIEW("set_web_view_bounds", label);
  v->options.bounds = bounds;
  return {};
}

Status FakeWindowSystem::destroy_web_view(const std::string& label) {
  FAKE_VIEW("destroy_web_view", label);
  views_.erase(label);
  view_order_.erase(std::remove(view_order_.begin(), view_order_.end(), label), view_order_.end());
  return {};
}

Result<std::string> FakeWindowSystem::current_uri(const std::string& label) {
  notify_call("current_uri", label);
  Lock lock(mutex_);
  if (auto status = enter("current_uri", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->uri;
}

Result<std::string> FakeWindowSystem::committed_uri(const std::string& label) {
  notify_call("committed_uri", label);
  Lock lock(mutex_);
  if (auto status = enter("committed_uri", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->committed_uri;
}

Status FakeWindowSystem::navigate(const std::string& label, const PageAddress& page) {
  FAKE_VIEW("navigate", label);
  v->uri = page.kind == PageAddress::Kind::Local ? local_page_uri(page.value) : page.value;
  v->process_ended = false;  // a page loads, in a new process if need be
  return {};
}

Status FakeWindowSystem::go_back(const std::string& label) {
  FAKE_VIEW("go_back", label);
  v->process_ended = false;
  return {};
}

Status FakeWindowSystem::go_forward(const std::string& label) {
  FAKE_VIEW("go_forward", label);
  v->process_ended = false;
  return {};
}

Result<std::vector<HistoryEntry>> FakeWindowSystem::back_history(const std::string& label) {
  notify_call("back_history", label);
  Lock lock(mutex_);
  if (auto status = enter("back_history", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->back_history;
}

Status FakeWindowSystem::go_back_steps(const std::string& label, unsigned steps) {
  FAKE_VIEW("go_back_steps", label);
  v->back_steps.push_back(steps);
  v->process_ended = false;
  return {};
}

Status FakeWindowSystem::reload(const std::string& label) {
  FAKE_VIEW("reload", label);
  v->process_ended = false;
  ++v->reloads;
  return {};
}

Status FakeWindowSystem::reload_bypass_cache(const std::string& label) {
  FAKE_VIEW("reload_bypass_cache", label);
  return {};
}

Status FakeWindowSystem::set_zoom(const std::string& label, double level) {
  FAKE_VIEW("set_zoom", label);
  if (!(level > 0)) return talvio::fail("zoom level must be positive");
  v->zoom = level;
  return {};
}

Result<double> FakeWindowSystem::zoom(const std::string& label) {
  notify_call("zoom", label);
  Lock lock(mutex_);
  if (auto status = enter("zoom", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->zoom;
}

Status FakeWindowSystem::print(const std::string& label) {
  FAKE_VIEW("print", label);
  ++v->prints;
  return {};
}

Status FakeWindowSystem::leave_page_full_screen(const std::string& label) {
  FAKE_VIEW("leave_page_full_screen", label);
  return {};
}

void FakeWindowSystem::set_find_matches(const std::string& view_label, const std::string& text, unsigned matches) {
  Lock lock(mutex_);
  find_matches_[{view_label, text}] = matches;
}

void FakeWindowSystem::find(const std::string& label, const FindQuery& query,
                            std::function<void(Result<FindOutcome>)> done) {
  Result<FindOutcome> outcome = FindOutcome{0};
  {
    notify_call("find", label);
    Lock lock(mutex_);
    View* v = find_view(label);
    if (auto status = enter("find", label); !status) {
      outcome = talvio::fail(status.error());
    } else if (!v) {
      outcome = talvio::fail("no web view labelled '" + label + "'");
    } else {
      v->find_text = query.text;
      auto it = find_matches_.find({label, query.text});
      const unsigned count = it == find_matches_.end() ? 0u : it->second;
      // As the engine: only a new search counts; a step finds one or none.
      outcome = FindOutcome{query.direction == FindQuery::Direction::First ? count : std::min(count, 1u)};
    }
  }
  done(std::move(outcome));
}

Status FakeWindowSystem::end_find(const std::string& label) {
  FAKE_VIEW("end_find", label);
  v->find_text.clear();
  return {};
}

Status FakeWindowSystem::run_script(const std::string& label, const std::string& script) {
  FAKE_VIEW("run_script", label);
  v->scripts.push_back(script);
  return {};
}

void FakeWindowSystem::drop_evaluation_answers(bool drop) {
  Lock lock(mutex_);
  drop_evaluation_answers_ = drop;
}

void FakeWindowSystem::evaluate(const std::string& label, const std::string& body,
                                std::function<void(Result<nlohmann::json>)> done) {
  std::function<Result<nlohmann::json>(const std::string&, const std::string&)> evaluator;
  {
    notify_call("evaluate", label);
    Lock lock(mutex_);
    if (auto status = enter("evaluate", label); !status) {
      done(talvio::fail(status.error()));
      return;
    }
    if (!find_view(label)) {
      done(talvio::fail("no web view labelled '" + label + "'"));
      return;
    }
    if (drop_evaluation_answers_) return;
    evaluator = evaluator_;
  }
  if (!evaluator) {
    done(nlohmann::json(nullptr));
    return;
  }
  done(evaluator(label, body));
}

void FakeWindowSystem::set_isolated_evaluator(IsolatedEvaluator fn) {
  Lock lock(mutex_);
  isolated_evaluator_ = std::move(fn);
}

void FakeWindowSystem::evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                                         const nlohmann::json& arguments,
                                         std::function<void(Result<nlohmann::json>)> done) {
  IsolatedEvaluator evaluator;
  {
    notify_call("evaluate_isolated", label);
    Lock lock(mutex_);
    if (auto status = enter("evaluate_isolated", label); !status) return done(talvio::fail(status.error()));
    if (!find_view(label)) return done(talvio::fail("no web view labelled '" + label + "'"));
    if (drop_evaluation_answers_) return;
    evaluator = isolated_evaluator_;
  }
  if (!evaluator) return done(nlohmann::json(nullptr));
  done(evaluator(label, world, body, arguments));
}

Status FakeWindowSystem::set_clipboard_text(const std::string& text) {
  notify_call("set_clipboard_text", "");
  Lock lock(mutex_);
  if (auto status = enter("set_clipboard_text", ""); !status) return status;
  clipboard_ = text;
  return {};
}

std::string FakeWindowSystem::clipboard_text() const {
  Lock lock(mutex_);
  return clipboard_;
}

void FakeWindowSystem::set_pointer_monitor(std::optional<Rect> monitor) {
  Lock lock(mutex_);
  pointer_monitor_ = monitor;
}

Result<std::optional<Rect>> FakeWindowSystem::pointer_monitor_rect_physical() {
  notify_call("pointer_monitor_rect_physical", "");
  Lock lock(mutex_);
  if (auto status = enter("pointer_monitor_rect_physical", ""); !status) return talvio::fail(status.error());
  return pointer_monitor_;
}

Status FakeWindowSystem::emit_event(const std::string& label, const std::string& event,
                                    const nlohmann::json& payload) {
  FAKE_VIEW("emit_event", label);
  v->scripts.push_back(event_dispatch_script(event, payload));
  return {};
}

Result<PageActivity> FakeWindowSystem::page_activity(const std::string& label) {
  notify_call("page_activity", label);
  Lock lock(mutex_);
  if (auto status = enter("page_activity", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->activity;
}

void FakeWindowSystem::read_page_observer(const std::string& label,
                                          std::function<void(Result<PageObserverCounts>)> done) {
  notify_call("read_page_observer", label);
  Result<PageObserverCounts> answer = talvio::fail("no web view labelled '" + label + "'");
  {
    Lock lock(mutex_);
    if (auto status = enter("read_page_observer", label); !status) {
      answer = talvio::fail(status.error());
    } else if (View* v = find_view(label); v && v->options.on_page_signal && !v->process_ended) {
      ++v->observer_reads;
      answer = v->observer;
    } else if (v) {
      answer = talvio::fail("the page has no observer");
    }
  }
  done(std::move(answer));
}

Status FakeWindowSystem::end_web_process(const std::string& label) {
  std::function<void(WebProcessEnd)> handler;
  {
    FAKE_VIEW("end_web_process", label);
    if (v->options.page.kind == PageAddress::Kind::Local) return talvio::fail("local pages share their web process");
    v->process_ended = true;
    handler = v->options.on_web_process_ended;
  }
  if (handler) handler(WebProcessEnd::OnPurpose);
  return {};
}

Result<HistoryPosition> FakeWindowSystem::history_position(const std::string& label) {
  notify_call("history_position", label);
  Lock lock(mutex_);
  if (auto status = enter("history_position", label); !status) return talvio::fail(status.error());
  View* v = find_view(label);
  if (!v) return talvio::fail("no web view labelled '" + label + "'");
  return v->history;
}

Status FakeWindowSystem::show_memory_page(const std::string& label, const std::string& address) {
  FAKE_VIEW("show_memory_page", label);
  v->memory_pages.push_back(address);
  v->process_ended = false;  // our page loads in a new process
  return {};
}

void FakeWindowSystem::scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) {
  Result<ScrollPosition> answer = ScrollPosition{};
  {
    notify_call("scroll_position", label);
    Lock lock(mutex_);
    View* v = find_view(label);
    if (auto status = enter("scroll_position", label); !status) {
      answer = talvio::fail(status.error());
    } else if (!v) {
      answer = talvio::fail("no web view labelled '" + label + "'");
    } else {
      answer = v->scroll;
    }
  }
  done(std::move(answer));
}

Status FakeWindowSystem::scroll_to(const std::string& label, ScrollPosition position) {
  FAKE_VIEW("scroll_to", label);
  v->scroll = position;
  return {};
}

void FakeWindowSystem::choose_file(const FileDialog& dialog, FileChosen done) {
  notify_call("choose_file", dialog.window_label);
  Lock lock(mutex_);
  calls_.push_back("choose_file " + dialog.window_label);
  file_dialogs_.emplace_back(dialog, std::move(done));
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

void FakeWindowSystem::fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) {
  notify_call("fetch_image", url);
  Lock lock(mutex_);
  calls_.push_back("fetch_image " + url);
  image_fetches_.emplace_back(ImageFetchRequest{url, max_bytes}, std::move(done));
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

void FakeWindowSystem::set_bridge_handler(BridgeHandler handler) {
  Lock lock(mutex_);
  bridge_ = std::move(handler);
}

void FakeWindowSystem::set_drop_handler(DropHandler handler) {
  Lock lock(mutex_);
  drop_ = std::move(handler);
}

void FakeWindowSystem::quit() {
  Lock lock(mutex_);
  calls_.push_back("quit");
  quit_ = true;
}

bool FakeWindowSystem::quit_requested() const {
  Lock lock(mutex_);
  return quit_;
}

void FakeWindowSystem::post_to_main(std::function<void()> task) {
  Lock lock(mutex_);
  posted_.push_back(std::move(task));
}

bool FakeWindowSystem::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

std::string FakeWindowSystem::user_data_dir() {
  Lock lock(mutex_);
  return user_data_dir_;
}

void FakeWindowSystem::set_user_data_dir(std::string dir) {
  Lock lock(mutex_);
  user_data_dir_ = std::move(dir);
}

}  // namespace talvio::platform
