// The interface's operations on the fake's plain records, each through one
// path (run), so that none can skip the record, the hook or an injected failure.
#include <algorithm>

#include "platform/fake/fake_window_system.h"
#include "platform/local_scheme.h"
#include "platform/page_api.h"

namespace talvio::platform {

using Lock = std::lock_guard<std::recursive_mutex>;

// One path for every operation: no guard held across it (as in a build with
// the test hooks), the test's hook, the record, the injected failure; then,
// under the lock, what the operation does.
template <typename T, typename Body>
Result<T> FakeWindowSystem::run(const std::string& operation, const std::string& label, Body&& body) {
  notify_call(operation, label);
  Lock lock(mutex_);
  if (auto status = enter(operation, label); !status) return talvio::fail(status.error());
  return body();
}

template <typename T, typename Body>
Result<T> FakeWindowSystem::on_window(const std::string& operation, const std::string& label, Body&& body) {
  return run<T>(operation, label, [&]() -> Result<T> {
    Window* w = find_window(label);
    if (!w) return talvio::fail("no window labelled '" + label + "'");
    return body(*w);
  });
}

template <typename T, typename Body>
Result<T> FakeWindowSystem::on_view(const std::string& operation, const std::string& label, Body&& body) {
  return run<T>(operation, label, [&]() -> Result<T> {
    View* v = find_view(label);
    if (!v) return talvio::fail("no web view labelled '" + label + "'");
    return body(*v);
  });
}

namespace {

// What an operation that cannot say why answers when it fails: nothing.
template <typename T>
T or_nothing(Result<T> result) {
  return result ? std::move(*result) : T{};
}

// As the window system counts it; a fake window is never covered.
bool in_sight(const FakeWindowSystem::Window& w) { return w.visible && !w.minimized; }

}  // namespace

Status FakeWindowSystem::create_window(const WindowOptions& options) {
  return run<void>("create_window", options.label, [&]() -> Status {
    if (windows_.count(options.label)) return talvio::fail("a window labelled '" + options.label + "' already exists");
    Window w;
    w.options = options;
    w.visible = options.visible;
    w.client_physical = {100, 100, options.inner_size.width, options.inner_size.height};
    windows_[options.label] = std::move(w);
    order_.push_back(options.label);
    return {};
  });
}

bool FakeWindowSystem::window_exists(const std::string& label) {
  return or_nothing(run<bool>("window_exists", label, [&]() -> Result<bool> { return windows_.count(label) > 0; }));
}

std::vector<std::string> FakeWindowSystem::window_labels() {
  return or_nothing(run<std::vector<std::string>>("window_labels", "", [&]() -> Result<std::vector<std::string>> {
    return order_;
  }));
}

Result<WindowInfo> FakeWindowSystem::window_info(const std::string& label) {
  return on_window<WindowInfo>("window_info", label, [&](Window& w) -> Result<WindowInfo> {
    WindowInfo info;
    info.label = label;
    info.title = w.options.title;
    info.visible = w.visible;
    info.focused = w.focused;
    info.minimized = w.minimized;
    info.maximized = w.maximized;
    info.fullscreen = w.fullscreen;
    info.in_sight = in_sight(w);
    info.resize_edges = !w.options.decorated && w.options.resizable && !w.maximized && !w.fullscreen;
    info.decorated = w.options.decorated;
    info.keep_above = w.options.keep_above;
    info.skip_taskbar = w.options.skip_taskbar;
    info.urgent = w.urgent;
    info.client = {static_cast<int>(w.client_physical.x / w.scale), static_cast<int>(w.client_physical.y / w.scale),
                   w.options.inner_size.width, w.options.inner_size.height};
    info.scale = static_cast<int>(w.scale);
    return info;
  });
}

Status FakeWindowSystem::set_title(const std::string& label, const std::string& title) {
  return on_window<void>("set_title", label, [&](Window& w) -> Status {
    w.options.title = title;
    return {};
  });
}

Status FakeWindowSystem::set_inner_size(const std::string& label, Size size) {
  return on_window<void>("set_inner_size", label, [&](Window& w) -> Status {
    w.options.inner_size = size;
    w.physical_size_set = false;
    return {};
  });
}

Status FakeWindowSystem::set_min_inner_size(const std::string& label, Size size) {
  return on_window<void>("set_min_inner_size", label, [&](Window& w) -> Status {
    w.options.min_inner_size = size;
    return {};
  });
}

Status FakeWindowSystem::set_always_on_top(const std::string& label, bool on_top) {
  return on_window<void>("set_always_on_top", label, [&](Window& w) -> Status {
    w.options.keep_above = on_top;
    return {};
  });
}

// Shown, hidden, minimised or restored: as the window system does, the
// window's handler hears when that changed whether the person can see it,
// once the change is made.
Status FakeWindowSystem::change_sight(const std::string& operation, const std::string& label,
                                      const std::function<void(Window&)>& change) {
  WindowEventHandler handler;
  WindowEvent event{WindowEvent::Kind::SightChanged, {}, 1};
  auto status = on_window<void>(operation, label, [&](Window& w) -> Status {
    const bool before = in_sight(w);
    change(w);
    event.in_sight = in_sight(w);
    event.size = w.options.inner_size;
    event.scale = static_cast<int>(w.scale);
    if (event.in_sight != before) handler = w.handler;
    return {};
  });
  if (handler) handler(event);
  return status;
}

Status FakeWindowSystem::show_window(const std::string& label) {
  return change_sight("show_window", label, [](Window& w) { w.visible = true; });
}

Status FakeWindowSystem::hide_window(const std::string& label) {
  return change_sight("hide_window", label, [](Window& w) {
    w.visible = false;
    w.focused = false;
  });
}

Status FakeWindowSystem::minimize_window(const std::string& label) {
  return change_sight("minimize_window", label, [](Window& w) {
    w.minimized = true;
    w.focused = false;
  });
}

Status FakeWindowSystem::restore_window(const std::string& label) {
  return change_sight("restore_window", label, [](Window& w) { w.minimized = false; });
}

Status FakeWindowSystem::toggle_maximize(const std::string& label) {
  return on_window<void>("toggle_maximize", label, [&](Window& w) -> Status {
    w.maximized = !w.maximized;
    return {};
  });
}

Result<bool> FakeWindowSystem::is_maximized(const std::string& label) {
  return on_window<bool>("is_maximized", label, [](Window& w) -> Result<bool> { return w.maximized; });
}

Status FakeWindowSystem::focus_window(const std::string& label) {
  return on_window<void>("focus_window", label, [&](Window& w) -> Status {
    for (auto& [name, other] : windows_) other.focused = false;
    w.focused = true;
    return {};
  });
}

Result<bool> FakeWindowSystem::is_focused(const std::string& label) {
  return on_window<bool>("is_focused", label, [](Window& w) -> Result<bool> { return w.focused; });
}

Status FakeWindowSystem::close_window(const std::string& label) {
  auto asked = on_window<void>("close_window", label, [](Window&) -> Status { return {}; });
  if (!asked) return asked;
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
  auto status = on_window<void>("destroy_window", label, [&](Window&) -> Status {
    remove_window(label, handler);
    return {};
  });
  if (handler) handler(WindowEvent{WindowEvent::Kind::Destroyed, {}, 1});
  return status;
}

Status FakeWindowSystem::start_dragging(const std::string& label) {
  return on_window<void>("start_dragging", label, [](Window&) -> Status { return {}; });
}

Result<Size> FakeWindowSystem::inner_size(const std::string& label) {
  return on_window<Size>("inner_size", label, [](Window& w) -> Result<Size> { return w.options.inner_size; });
}

Result<double> FakeWindowSystem::scale_factor(const std::string& label) {
  return on_window<double>("scale_factor", label, [](Window& w) -> Result<double> { return w.scale; });
}

Result<Rect> FakeWindowSystem::client_rect_physical(const std::string& label) {
  return on_window<Rect>("client_rect_physical", label, [](Window& w) -> Result<Rect> {
    if (w.physical_size_set) return w.client_physical;
    return Rect{w.client_physical.x, w.client_physical.y, static_cast<int>(w.options.inner_size.width * w.scale),
                static_cast<int>(w.options.inner_size.height * w.scale)};
  });
}

Result<std::optional<Rect>> FakeWindowSystem::monitor_rect_physical(const std::string& label) {
  return on_window<std::optional<Rect>>("monitor_rect_physical", label,
                                        [&](Window&) -> Result<std::optional<Rect>> { return monitor_; });
}

Status FakeWindowSystem::move_physical(const std::string& label, int x, int y) {
  return on_window<void>("move_physical", label, [&](Window& w) -> Status {
    w.client_physical.x = x;
    w.client_physical.y = y;
    return {};
  });
}

Status FakeWindowSystem::set_window_event_handler(const std::string& label, WindowEventHandler handler) {
  return on_window<void>("set_window_event_handler", label, [&](Window& w) -> Status {
    w.handler = std::move(handler);
    return {};
  });
}

Status FakeWindowSystem::set_key_handler(const std::string& label, KeyHandler handler) {
  return on_window<void>("set_key_handler", label, [&](Window& w) -> Status {
    w.key_handler = std::move(handler);
    return {};
  });
}

Status FakeWindowSystem::set_fullscreen(const std::string& label, bool fullscreen) {
  return on_window<void>("set_fullscreen", label, [&](Window& w) -> Status {
    w.fullscreen = fullscreen;
    return {};
  });
}

Status FakeWindowSystem::show_notice(const std::string& label, const WindowNotice& notice) {
  return on_window<void>("show_notice", label, [&](Window& w) -> Status {
    w.notice = notice;
    ++w.notices_shown;
    return {};
  });
}

Status FakeWindowSystem::hide_notice(const std::string& label) {
  return on_window<void>("hide_notice", label, [](Window& w) -> Status {
    w.notice.reset();
    return {};
  });
}

Status FakeWindowSystem::set_urgent(const std::string& label, bool urgent) {
  return on_window<void>("set_urgent", label, [&](Window& w) -> Status {
    w.urgent = urgent;
    return {};
  });
}

Status FakeWindowSystem::add_web_view(const std::string& window_label, const WebViewOptions& options) {
  return run<void>("add_web_view", options.label, [&]() -> Status {
    if (!find_window(window_label)) return talvio::fail("no window labelled '" + window_label + "'");
    if (views_.count(options.label)) return talvio::fail("a web view labelled '" + options.label + "' already exists");
    View v;
    v.options = options;
    v.window_label = window_label;
    v.uri = options.page.kind == PageAddress::Kind::Local ? local_page_uri(options.page.value) : options.page.value;
    v.committed_uri = v.uri;  // a view's first page commits at once here; navigate() leaves a load pending
    views_[options.label] = std::move(v);
    view_order_.push_back(options.label);
    return {};
  });
}

bool FakeWindowSystem::web_view_exists(const std::string& label) {
  return or_nothing(run<bool>("web_view_exists", label, [&]() -> Result<bool> { return views_.count(label) > 0; }));
}

std::vector<WebViewInfo> FakeWindowSystem::web_views(const std::string& window_label) {
  return or_nothing(run<std::vector<WebViewInfo>>("web_views", window_label, [&]() -> Result<std::vector<WebViewInfo>> {
    std::vector<WebViewInfo> out;
    for (const auto& label : view_order_) {
      const View& v = views_.at(label);
      if (v.window_label != window_label) continue;
      out.push_back({label, v.window_label, v.uri, v.visible, v.options.bounds, v.zoom});
    }
    return out;
  }));
}

Result<std::string> FakeWindowSystem::window_of_web_view(const std::string& label) {
  return on_view<std::string>("window_of_web_view", label,
                              [](View& v) -> Result<std::string> { return v.window_label; });
}

Status FakeWindowSystem::show_web_view(const std::string& label) {
  return on_view<void>("show_web_view", label, [](View& v) -> Status {
    v.visible = true;
    return {};
  });
}

Status FakeWindowSystem::hide_web_view(const std::string& label) {
  return on_view<void>("hide_web_view", label, [](View& v) -> Status {
    v.visible = false;
    return {};
  });
}

Status FakeWindowSystem::focus_web_view(const std::string& label) {
  return on_view<void>("focus_web_view", label, [&](View& v) -> Status {
    for (auto& [name, other] : views_) other.focused = false;
    v.focused = true;
    return {};
  });
}

Status FakeWindowSystem::set_web_view_bounds(const std::string& label, Rect bounds) {
  return on_view<void>("set_web_view_bounds", label, [&](View& v) -> Status {
    v.options.bounds = bounds;
    return {};
  });
}

Status FakeWindowSystem::destroy_web_view(const std::string& label) {
  return on_view<void>("destroy_web_view", label, [&](View&) -> Status {
    views_.erase(label);
    view_order_.erase(std::remove(view_order_.begin(), view_order_.end(), label), view_order_.end());
    return {};
  });
}

Result<std::string> FakeWindowSystem::current_uri(const std::string& label) {
  return on_view<std::string>("current_uri", label, [](View& v) -> Result<std::string> { return v.uri; });
}

Result<std::string> FakeWindowSystem::committed_uri(const std::string& label) {
  return on_view<std::string>("committed_uri", label, [](View& v) -> Result<std::string> { return v.committed_uri; });
}

Status FakeWindowSystem::navigate(const std::string& label, const PageAddress& page) {
  return on_view<void>("navigate", label, [&](View& v) -> Status {
    v.uri = page.kind == PageAddress::Kind::Local ? local_page_uri(page.value) : page.value;
    v.process_ended = false;  // a page loads, in a new process if need be
    return {};
  });
}

Status FakeWindowSystem::go_back(const std::string& label) {
  return on_view<void>("go_back", label, [](View& v) -> Status {
    v.process_ended = false;
    return {};
  });
}

Status FakeWindowSystem::go_forward(const std::string& label) {
  return on_view<void>("go_forward", label, [](View& v) -> Status {
    v.process_ended = false;
    return {};
  });
}

Result<std::vector<HistoryEntry>> FakeWindowSystem::back_history(const std::string& label) {
  using Entries = std::vector<HistoryEntry>;
  return on_view<Entries>("back_history", label, [](View& v) -> Result<Entries> { return v.back_history; });
}

Status FakeWindowSystem::go_back_steps(const std::string& label, unsigned steps) {
  return on_view<void>("go_back_steps", label, [&](View& v) -> Status {
    v.back_steps.push_back(steps);
    v.process_ended = false;
    return {};
  });
}

Status FakeWindowSystem::reload(const std::string& label) {
  return on_view<void>("reload", label, [](View& v) -> Status {
    v.process_ended = false;
    ++v.reloads;
    return {};
  });
}

Status FakeWindowSystem::reload_bypass_cache(const std::string& label) {
  return on_view<void>("reload_bypass_cache", label, [](View&) -> Status { return {}; });
}

Status FakeWindowSystem::set_zoom(const std::string& label, double level) {
  return on_view<void>("set_zoom", label, [&](View& v) -> Status {
    if (!(level > 0)) return talvio::fail("zoom level must be positive");
    v.zoom = level;
    return {};
  });
}

Result<double> FakeWindowSystem::zoom(const std::string& label) {
  return on_view<double>("zoom", label, [](View& v) -> Result<double> { return v.zoom; });
}

Status FakeWindowSystem::print(const std::string& label) {
  return on_view<void>("print", label, [](View& v) -> Status {
    ++v.prints;
    return {};
  });
}

Status FakeWindowSystem::leave_page_full_screen(const std::string& label) {
  return on_view<void>("leave_page_full_screen", label, [](View&) -> Status { return {}; });
}

void FakeWindowSystem::find(const std::string& label, const FindQuery& query,
                            std::function<void(Result<FindOutcome>)> done) {
  auto outcome = on_view<FindOutcome>("find", label, [&](View& v) -> Result<FindOutcome> {
    v.find_text = query.text;
    auto it = find_matches_.find({label, query.text});
    const unsigned count = it == find_matches_.end() ? 0u : it->second;
    // As the engine: only a new search counts; a step finds one or none.
    return FindOutcome{query.direction == FindQuery::Direction::First ? count : std::min(count, 1u)};
  });
  done(std::move(outcome));
}

Status FakeWindowSystem::end_find(const std::string& label) {
  return on_view<void>("end_find", label, [](View& v) -> Status {
    v.find_text.clear();
    return {};
  });
}

Status FakeWindowSystem::run_script(const std::string& label, const std::string& script) {
  return on_view<void>("run_script", label, [&](View& v) -> Status {
    v.scripts.push_back(script);
    return {};
  });
}

void FakeWindowSystem::evaluate(const std::string& label, const std::string& body,
                                std::function<void(Result<nlohmann::json>)> done) {
  std::function<Result<nlohmann::json>(const std::string&, const std::string&)> evaluator;
  bool answers = true;
  auto ready = on_view<void>("evaluate", label, [&](View&) -> Status {
    answers = !drop_evaluation_answers_;
    evaluator = evaluator_;
    return {};
  });
  if (!ready) return done(talvio::fail(ready.error()));
  if (!answers) return;
  done(evaluator ? evaluator(label, body) : nlohmann::json(nullptr));
}

void FakeWindowSystem::evaluate_isolated(const std::string& label, const std::string& world, const std::string& body,
                                         const nlohmann::json& arguments,
                                         std::function<void(Result<nlohmann::json>)> done) {
  IsolatedEvaluator evaluator;
  bool answers = true;
  auto ready = on_view<void>("evaluate_isolated", label, [&](View&) -> Status {
    answers = !drop_evaluation_answers_;
    evaluator = isolated_evaluator_;
    return {};
  });
  if (!ready) return done(talvio::fail(ready.error()));
  if (!answers) return;
  done(evaluator ? evaluator(label, world, body, arguments) : nlohmann::json(nullptr));
}

Status FakeWindowSystem::set_clipboard_text(const std::string& text) {
  return run<void>("set_clipboard_text", "", [&]() -> Status {
    clipboard_ = text;
    return {};
  });
}

Result<bool> FakeWindowSystem::page_loading(const std::string& label) {
  return on_view<bool>("page_loading", label, [&](View& v) -> Result<bool> {
    return loading_views_.count(label) > 0 || v.process_ended;
  });
}

Status FakeWindowSystem::press_key(const std::string& label, const std::string& key) {
  return on_view<void>("press_key", label, [&](View&) -> Status {
    pressed_keys_.push_back(label + " " + key);
    return {};
  });
}

Result<std::optional<Rect>> FakeWindowSystem::pointer_monitor_rect_physical() {
  return run<std::optional<Rect>>("pointer_monitor_rect_physical", "",
                                  [&]() -> Result<std::optional<Rect>> { return pointer_monitor_; });
}

Status FakeWindowSystem::emit_event(const std::string& label, const std::string& event,
                                    const nlohmann::json& payload) {
  return on_view<void>("emit_event", label, [&](View& v) -> Status {
    v.scripts.push_back(event_dispatch_script(event, payload));
    return {};
  });
}

void FakeWindowSystem::read_page_observer(const std::string& label,
                                          std::function<void(Result<PageObserverCounts>)> done) {
  done(on_view<PageObserverCounts>("read_page_observer", label, [](View& v) -> Result<PageObserverCounts> {
    if (v.process_ended) return talvio::fail("the page has no observer");
    ++v.observer_reads;
    return v.observer;
  }));
}

Result<PageActivity> FakeWindowSystem::page_activity(const std::string& label) {
  return on_view<PageActivity>("page_activity", label, [](View& v) -> Result<PageActivity> { return v.activity; });
}

Status FakeWindowSystem::end_web_process(const std::string& label) {
  std::function<void(WebProcessEnd)> handler;
  auto status = on_view<void>("end_web_process", label, [&](View& v) -> Status {
    if (v.options.page.kind == PageAddress::Kind::Local) return talvio::fail("local pages share their web process");
    v.process_ended = true;
    handler = v.options.on_web_process_ended;
    return {};
  });
  if (handler) handler(WebProcessEnd::OnPurpose);
  return status;
}

Result<HistoryPosition> FakeWindowSystem::history_position(const std::string& label) {
  return on_view<HistoryPosition>("history_position", label,
                                  [](View& v) -> Result<HistoryPosition> { return v.history; });
}

Status FakeWindowSystem::show_memory_page(const std::string& label, const std::string& address) {
  return on_view<void>("show_memory_page", label, [&](View& v) -> Status {
    v.memory_pages.push_back(address);
    v.process_ended = false;  // our page loads in a new process
    return {};
  });
}

void FakeWindowSystem::scroll_position(const std::string& label, std::function<void(Result<ScrollPosition>)> done) {
  done(on_view<ScrollPosition>("scroll_position", label, [](View& v) -> Result<ScrollPosition> { return v.scroll; }));
}

Status FakeWindowSystem::scroll_to(const std::string& label, ScrollPosition position) {
  return on_view<void>("scroll_to", label, [&](View& v) -> Status {
    v.scroll = position;
    return {};
  });
}

// A dialog that cannot be shown answers as a cancelled one: nothing chosen.
void FakeWindowSystem::choose_file(const FileDialog& dialog, FileChosen done) {
  auto asked = run<void>("choose_file", dialog.window_label, [&]() -> Status {
    file_dialogs_.emplace_back(dialog, std::move(done));
    return {};
  });
  if (!asked) done(std::nullopt);
}

void FakeWindowSystem::fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) {
  auto asked = run<void>("fetch_image", url, [&]() -> Status {
    image_fetches_.emplace_back(ImageFetchRequest{url, max_bytes}, std::move(done));
    return {};
  });
  if (!asked) done(talvio::fail(asked.error()));
}

// A handler that cannot be installed is simply not there.
void FakeWindowSystem::set_bridge_handler(BridgeHandler handler) {
  (void)run<void>("set_bridge_handler", "", [&]() -> Status {
    bridge_ = std::move(handler);
    return {};
  });
}

void FakeWindowSystem::set_drop_handler(DropHandler handler) {
  (void)run<void>("set_drop_handler", "", [&]() -> Status {
    drop_ = std::move(handler);
    return {};
  });
}

bool FakeWindowSystem::profile_in_use(const std::string& folder) {
  return or_nothing(run<bool>("profile_in_use", folder, [&]() -> Result<bool> { return profiles_in_use_.contains(folder); }));
}

void FakeWindowSystem::clear_profile_data(const std::string& folder, std::function<void(Status)> done) {
  done(run<void>("clear_profile_data", folder, [&]() -> Status {
    cleared_profiles_.push_back(folder);
    return {};
  }));
}

bool FakeWindowSystem::compositing() {
  return or_nothing(run<bool>("compositing", "", [&]() -> Result<bool> { return compositing_; }));
}

// A desktop that cannot be asked has normal text.
double FakeWindowSystem::desktop_text_scale() {
  auto scale = run<double>("desktop_text_scale", "", [&]() -> Result<double> { return desktop_text_scale_; });
  return scale ? *scale : 1;
}

GlobalKeyResult FakeWindowSystem::grab_global_key(const GlobalKey& key, std::function<void()> pressed) {
  auto result = run<GlobalKeyResult>("grab_global_key", "", [&]() -> Result<GlobalKeyResult> {
    global_key_.reset();
    global_key_pressed_ = nullptr;
    if (global_key_answer_ != GlobalKeyResult::Grabbed) return global_key_answer_;
    global_key_ = key;
    global_key_pressed_ = std::move(pressed);
    return GlobalKeyResult::Grabbed;
  });
  return result ? *result : GlobalKeyResult::Unsupported;
}

Status FakeWindowSystem::release_global_key() {
  return run<void>("release_global_key", "", [&]() -> Status {
    global_key_.reset();
    global_key_pressed_ = nullptr;
    return {};
  });
}

void FakeWindowSystem::quit() {
  (void)run<void>("quit", "", [&]() -> Status {
    quit_ = true;
    return {};
  });
}

// A task that cannot be posted never runs, as after the main loop has ended.
void FakeWindowSystem::post_to_main(std::function<void()> task) {
  (void)run<void>("post_to_main", "", [&]() -> Status {
    posted_.push_back(std::move(task));
    return {};
  });
}

// Not recorded: every operation asks it, the fake's own path included.
bool FakeWindowSystem::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

std::string FakeWindowSystem::user_data_dir() {
  return or_nothing(run<std::string>("user_data_dir", "", [&]() -> Result<std::string> { return user_data_dir_; }));
}

}  // namespace talvio::platform
