// What a person does to a page besides browsing it: zoom, find in page,
// full screen, reload past the cache (printing: gtk_print.cpp).
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr const char* kToolsWorld = "talvio-tools";

void answer_find(ViewRecord& record, Result<FindOutcome> outcome) {
  if (record.find_waiting.empty()) return;
  auto done = std::move(record.find_waiting.front());
  record.find_waiting.pop_front();
  done(std::move(outcome));
}

void found_text_cb(WebKitFindController*, guint matches, gpointer data) {
  // More than the maximum comes as G_MAXUINT.
  answer_find(*static_cast<ViewRecord*>(data), FindOutcome{std::min<guint>(matches, kMaxFindMatches)});
}

void failed_to_find_cb(WebKitFindController*, gpointer data) {
  answer_find(*static_cast<ViewRecord*>(data), FindOutcome{0});
}

void page_full_screen(ViewRecord& record, bool entered) {
  step_view(record, entered ? ViewStep::PageEnteredFullScreen : ViewStep::PageLeftFullScreen);
  if (reports_page(record.phase) && record.options.on_full_screen) record.options.on_full_screen(entered);
}

gboolean enter_full_screen_cb(WebKitWebView*, gpointer data) {
  page_full_screen(*static_cast<ViewRecord*>(data), true);
  return FALSE;  // the engine fills the screen with the window
}

gboolean leave_full_screen_cb(WebKitWebView*, gpointer data) {
  page_full_screen(*static_cast<ViewRecord*>(data), false);
  return FALSE;
}

}  // namespace

void connect_page_tools(ViewRecord& record) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(record.view);
  g_signal_connect(finder, "found-text", G_CALLBACK(found_text_cb), &record);
  g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(failed_to_find_cb), &record);
  g_signal_connect(record.view, "enter-fullscreen", G_CALLBACK(enter_full_screen_cb), &record);
  g_signal_connect(record.view, "leave-fullscreen", G_CALLBACK(leave_full_screen_cb), &record);
}

void disconnect_page_tools(ViewRecord& record) {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(record.view), &record);
  while (!record.find_waiting.empty()) answer_find(record, no_view(record.label));
}


Status GtkWindowSystem::reload_bypass_cache(const std::string& label) {
  return ON_VIEW(label, {
    bring_view_back(*view, ComeBackTo::Nothing);
    webkit_web_view_reload_bypass_cache(view->view);
  });
}

Status GtkWindowSystem::set_zoom(const std::string& label, double level) {
  return ON_VIEW(label, {
    if (!(level > 0)) return fail("zoom level must be positive");
    if (view_away(*view)) return view->away->zoom = level, Status{};
    webkit_web_view_set_zoom_level(view->view, level);
  });
}

Result<double> GtkWindowSystem::zoom(const std::string& label) {
  return on_main<Result<double>>([&]() -> Result<double> {
    ViewRecord* view = state_->find_view(label);
    if (!view) return no_view(label);
    if (view_away(*view)) return view->away->zoom;
    return webkit_web_view_get_zoom_level(view->view);
  });
}

void ask_page_to_leave_full_screen(WebKitWebView* view) {
  // A world of our own sees the engine's exitFullscreen, never a page's
  // replacement for it.
  webkit_web_view_evaluate_javascript(view, "document.exitFullscreen().catch(() => {})", -1, kToolsWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

Status GtkWindowSystem::leave_page_full_screen(const std::string& label) {
  return ON_VIEW(label, {
    if (view_away(*view)) return {};  // not in full screen, then
    ask_page_to_leave_full_screen(view->view);
  });
}

Status GtkWindowSystem::set_fullscreen(const std::string& label, bool fullscreen) {
  return on_main<Status>([&]() -> Status {
    WindowRecord* window = state_->find_window(label);
    if (!window) return no_window(label);
    if (fullscreen) {
      gtk_window_fullscreen(window->window);
    } else {
      gtk_window_unfullscreen(window->window);
    }
    return {};
  });
}

void GtkWindowSystem::find(const std::string& label, const FindQuery& query,
                           std::function<void(Result<FindOutcome>)> done) {
  post_to_main([this, label, query, done = std::move(done)]() mutable {
    ViewRecord* view = state_->find_view(label);
    if (!view) return done(no_view(label));
    if (view_away(*view)) return done(page_away(label));
    WebKitFindController* finder = webkit_web_view_get_find_controller(view->view);
    if (query.text.empty()) {
      webkit_find_controller_search_finish(finder);
      return done(FindOutcome{0});
    }
    view->find_waiting.push_back(std::move(done));
    if (query.direction == FindQuery::Direction::Next) return webkit_find_controller_search_next(finder);
    if (query.direction == FindQuery::Direction::Previous) return webkit_find_controller_search_previous(finder);
    // A new search starts at the top of the page, so its first match is the
    // first of all: drop whatever selection the last search left.
    webkit_web_view_execute_editing_command(view->view, "Unselect");
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!query.case_sensitive) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    webkit_find_controller_search(finder, query.text.c_str(), options, kMaxFindMatches);
  });
}

Status GtkWindowSystem::end_find(const std::string& label) {
  return ON_VIEW(label, {
    if (view_away(*view)) return {};  // its search ended with the page
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view->view));
  });
}


}  // namespace talvio::platform::gtk
