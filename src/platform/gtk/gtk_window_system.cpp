// Start, main loop and cross-thread calls of the GTK window system.
#include <cstdio>
#include <future>

#include "platform/gtk/gtk_state.h"
#include "platform/local_scheme.h"
#include "platform/page_api.h"

namespace talvio::platform::gtk {
namespace {

gboolean run_work_cb(gpointer data) {
  return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void free_work(gpointer data) { delete static_cast<std::function<bool()>*>(data); }

void set_default_icon() {
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_resource("/app/talvio/icon/talvio.png", &error);
  if (!icon) {
    std::fprintf(stderr, "talvio: no window icon: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
    return;
  }
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace

void repeat_work(guint every_ms, std::function<bool()> work, gint priority) {
  auto* held = new std::function<bool()>(std::move(work));
  if (every_ms == 0) {
    g_idle_add_full(priority, run_work_cb, held, free_work);
  } else {
    g_timeout_add_full(priority, every_ms, run_work_cb, held, free_work);
  }
}

void post_work(std::function<void()> work, guint delay_ms, gint priority) {
  repeat_work(delay_ms, [work = std::move(work)] { return work(), false; }, priority);
}

WindowRecord* GtkWindowSystem::State::find_window(const std::string& label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

ViewRecord* GtkWindowSystem::State::find_view(const std::string& label) {
  auto it = views.find(label);
  return it == views.end() ? nullptr : it->second.get();
}

Result<std::unique_ptr<GtkWindowSystem>> GtkWindowSystem::create(int* argc, char*** argv,
                                                                 const GtkOptions& options) {
  // Screen positions and keep-above need X11; under Wayland this runs on XWayland.
  gdk_set_allowed_backends("x11,*");
  if (!options.program_name.empty()) g_set_prgname(options.program_name.c_str());
  if (!options.application_name.empty()) g_set_application_name(options.application_name.c_str());
  if (!gtk_init_check(argc, argv)) return fail("cannot open a display");
  // Both parts of WM_CLASS carry the application id, so window managers group
  // every window under the one desktop entry (GTK would capitalise the class).
  if (!options.program_name.empty()) gdk_set_program_class(options.program_name.c_str());
  register_local_resources();
  set_default_icon();

  auto state = std::make_unique<State>();
  state->main_thread = std::this_thread::get_id();
  state->options = options;
  state->sandbox = session_bus_reachable();
  if (!state->sandbox) {
    std::fprintf(stderr,
                 "talvio: no session bus is reachable; web pages run without the web process sandbox\n");
  }
  state->hardware_acceleration = has_render_node();
  state->drop_hook_id = install_drop_hook(*state);
  watch_text_scale(*state);
  return std::unique_ptr<GtkWindowSystem>(new GtkWindowSystem(std::move(state)));
}

GtkWindowSystem::GtkWindowSystem(std::unique_ptr<State> state) : state_(std::move(state)) {}

GtkWindowSystem::~GtkWindowSystem() {
  remove_drop_hook(state_->drop_hook_id);
  unwatch_text_scale(*state_);
  for (auto& [folder, context] : state_->contexts) g_object_unref(context);
}

void GtkWindowSystem::run() {
  state_->loop_running = true;
  if (!state_->windows.empty()) gtk_main();
  state_->loop_running = false;
}

bool GtkWindowSystem::pump_until(const std::function<bool()>& done, int timeout_ms) {
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

void GtkWindowSystem::post_to_main(std::function<void()> task) {
  // Whoever posts from a worker usually waits for the answer next.
  if (!on_main_thread()) held_guards::expect_none("post_to_main");
  post_work(std::move(task));
}

bool GtkWindowSystem::on_main_thread() const { return std::this_thread::get_id() == state_->main_thread; }

void GtkWindowSystem::quit() {
  post_to_main([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

std::string GtkWindowSystem::user_data_dir() { return gtk::user_data_dir(); }

void GtkWindowSystem::set_bridge_handler(BridgeHandler handler) {
  on_main<bool>([&] {
    state_->bridge = std::move(handler);
    return true;
  });
}

// ---- Web views (the GTK work is in gtk_web_views.cpp) ----

Status GtkWindowSystem::add_web_view(const std::string& window_label, const WebViewOptions& options) {
  return on_main<Status>([&]() -> Status {
    WindowRecord* window = state_->find_window(window_label);
    if (!window) return no_window(window_label);
    return add_web_view_now(*state_, *window, options);
  });
}

bool GtkWindowSystem::web_view_exists(const std::string& label) {
  return on_main<bool>([&] { return state_->find_view(label) != nullptr; });
}

std::vector<WebViewInfo> GtkWindowSystem::web_views(const std::string& window_label) {
  return on_main<std::vector<WebViewInfo>>([&] {
    std::vector<WebViewInfo> out;
    WindowRecord* window = state_->find_window(window_label);
    if (!window) return out;
    // In stacking order, which is the order they were added.
    GList* children = gtk_container_get_children(GTK_CONTAINER(window->overlay));
    for (GList* item = children; item; item = item->next) {
      GtkWidget* widget = GTK_WIDGET(item->data);
      ViewRecord* view = state_->view_of_widget(widget);
      if (!view) continue;
      Rect bounds = view->options.bounds;
      if (view->options.fill_window) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(window->overlay, &allocation);
        bounds = {0, 0, allocation.width, allocation.height};
      }
      WebViewInfo info{view->label, window_label, "", shown_to_the_person(*view), bounds};
      if (view_away(*view)) {
        info.uri = view->away->uri;
        info.zoom = view->away->zoom;
        info.webrtc = view->away->webrtc;
      } else {
        const char* uri = webkit_web_view_get_uri(view->view);
        info.uri = uri ? uri : "";
        info.zoom = webkit_web_view_get_zoom_level(view->view);
        info.webrtc = webkit_settings_get_enable_webrtc(webkit_web_view_get_settings(view->view)) != 0;
      }
      out.push_back(std::move(info));
    }
    g_list_free(children);
    return out;
  });
}

Result<std::string> GtkWindowSystem::window_of_web_view(const std::string& label) {
  return on_main<Result<std::string>>([&]() -> Result<std::string> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    return view->window_label;
  });
}


Status GtkWindowSystem::show_web_view(const std::string& label) {
  return ON_VIEW(label, step_view(*view, ViewStep::ShowAsked));
}

Status GtkWindowSystem::hide_web_view(const std::string& label) {
  return ON_VIEW(label, step_view(*view, ViewStep::HideAsked));
}

Status GtkWindowSystem::focus_web_view(const std::string& label) {
  return ON_VIEW(label, gtk_widget_grab_focus(widget_of(*view)));
}

Status GtkWindowSystem::set_web_view_bounds(const std::string& label, Rect bounds) {
  return ON_VIEW(label, {
    view->options.bounds = bounds;
    view->options.fill_window = false;
    gtk_widget_queue_resize(widget_of(*view));
  });
}

Status GtkWindowSystem::destroy_web_view(const std::string& label) {
  return ON_VIEW(label, {
    close_print_dialog(*view);
    step_view(*view, ViewStep::CloseAsked);
  });
}

Result<std::string> GtkWindowSystem::current_uri(const std::string& label) {
  return on_main<Result<std::string>>([&]() -> Result<std::string> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view)) return view->away->uri;
    const char* uri = webkit_web_view_get_uri(view->view);
    return std::string(uri ? uri : "");
  });
}

Status GtkWindowSystem::navigate(const std::string& label, const PageAddress& page) {
  return ON_VIEW(label, {
    // A view keeps its kind: local views never load websites with the bridge
    // in place of the page, and site views never get it.
    if ((page.kind == PageAddress::Kind::Local) != view->local) return fail("cannot change a web view's kind");
    std::string uri = page.kind == PageAddress::Kind::Local ? local_page_uri(page.value) : page.value;
    bring_view_back(*view, ComeBackTo::Nothing);
    view->program_load = true;
    webkit_web_view_load_uri(view->view, uri.c_str());
  });
}

Status GtkWindowSystem::go_back(const std::string& label) {
  return ON_VIEW(label, {
    if (view_away(*view)) return bring_view_back(*view, ComeBackTo::Back), Status{};
    webkit_web_view_go_back(view->view);
  });
}

Status GtkWindowSystem::go_forward(const std::string& label) {
  return ON_VIEW(label, {
    if (view_away(*view)) return bring_view_back(*view, ComeBackTo::Forward), Status{};
    webkit_web_view_go_forward(view->view);
  });
}

Status GtkWindowSystem::reload(const std::string& label) {
  return ON_VIEW(label, {
    // A page put away comes back on its current history entry.
    if (view_away(*view)) return bring_view_back(*view, ComeBackTo::Current), Status{};
    webkit_web_view_reload(view->view);
  });
}

Status GtkWindowSystem::run_script(const std::string& label, const std::string& script) {
  return ON_VIEW(label, {
    if (view_away(*view)) return page_away(label);
    webkit_web_view_evaluate_javascript(view->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkWindowSystem::evaluate(const std::string& label, const std::string& body,
                               std::function<void(Result<nlohmann::json>)> done) {
  if (on_main_thread()) return evaluate_now(*state_, label, body, std::move(done));
  post_to_main([this, label, body, done = std::move(done)]() mutable {
    evaluate_now(*state_, label, body, std::move(done));
  });
}

Status GtkWindowSystem::emit_event(const std::string& label, const std::string& event, const nlohmann::json& payload) {
  return run_script(label, event_dispatch_script(event, payload));
}


}  // namespace talvio::platform::gtk
