// A window's notice: native widgets in its overlay, above every web view, so
// no page can draw over them or imitate them away. Centred at the top as
// browsers place theirs; the pointer passes through to the page below.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

constexpr int kTopMargin = 24;
constexpr int kLineSpacing = 4;
constexpr int kMaxWidthChars = 72;
constexpr const char* kStyleClass = "talvio-notice";
constexpr const char* kStyle =
    ".talvio-notice { background-color: rgba(32, 33, 36, 0.94); border-radius: 10px; padding: 14px 28px; }"
    ".talvio-notice label { color: #ffffff; }"
    ".talvio-notice .notice-title { font-weight: bold; font-size: 16px; }"
    ".talvio-notice .notice-detail { font-size: 14px; }";

void add_style_once(GtkWidget* widget) {
  static bool added = false;  // main thread only
  if (added) return;
  added = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(widget), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

GtkWidget* notice_line(const char* style_class) {
  GtkWidget* label = gtk_label_new(nullptr);
  // A long host loses its start: its end names the site.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_START);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kMaxWidthChars);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), style_class);
  return label;
}

NoticeWidgets& notice_of(WindowRecord& window) {
  NoticeWidgets& notice = window.notice;
  if (notice.box) return notice;
  add_style_once(GTK_WIDGET(window.window));
  notice.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, kLineSpacing);
  gtk_style_context_add_class(gtk_widget_get_style_context(notice.box), kStyleClass);
  gtk_widget_set_halign(notice.box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice.box, GTK_ALIGN_START);
  gtk_widget_set_margin_top(notice.box, kTopMargin);
  gtk_widget_set_can_focus(notice.box, FALSE);
  notice.title = notice_line("notice-title");
  notice.detail = notice_line("notice-detail");
  gtk_box_pack_start(GTK_BOX(notice.box), notice.title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(notice.box), notice.detail, FALSE, FALSE, 0);
  gtk_widget_show(notice.title);
  gtk_widget_show(notice.detail);
  gtk_overlay_add_overlay(GTK_OVERLAY(window.overlay), notice.box);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(window.overlay), notice.box, TRUE);
  return notice;
}

struct NoticeTimer {
  GtkWindowSystem::State* state = nullptr;
  std::string window;
  GtkWidget* box = nullptr;  // held, so that no later notice can pass for it
  unsigned ticket = 0;
};

void free_notice_timer(gpointer data) {
  auto* timer = static_cast<NoticeTimer*>(data);
  g_object_unref(timer->box);
  delete timer;
}

gboolean notice_time_up_cb(gpointer data) {
  auto* timer = static_cast<NoticeTimer*>(data);
  WindowRecord* window = timer->state->find_window(timer->window);
  if (window && window->notice.box == timer->box && window->notice.ticket == timer->ticket) {
    gtk_widget_hide(timer->box);
  }
  return G_SOURCE_REMOVE;
}

void start_notice_timer(WindowRecord& window, std::chrono::milliseconds shown_for) {
  auto* timer = new NoticeTimer{window.state, window.label, GTK_WIDGET(g_object_ref(window.notice.box)),
                                window.notice.ticket};
  const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(shown_for.count(), 0));
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, notice_time_up_cb, timer, free_notice_timer);
}

bool above_every_view(WindowRecord& window) {
  const int notice = overlay_index(window.overlay, window.notice.box);
  for (const auto& [label, view] : window.state->views) {
    if (view->window_label != window.label) continue;
    GtkWidget* widget = widget_of(*view);
    if (gtk_widget_get_parent(widget) != window.overlay) continue;
    if (overlay_index(window.overlay, widget) >= notice) return false;
  }
  return true;
}

}  // namespace

void raise_notice(WindowRecord& record) {
  if (record.notice.box) gtk_overlay_reorder_overlay(GTK_OVERLAY(record.overlay), record.notice.box, -1);
}

Status GtkWindowSystem::show_notice(const std::string& label, const WindowNotice& notice) {
  return on_main<Status>([&]() -> Status {
    WindowRecord* window = state_->find_window(label);
    if (!window) return no_window(label);
    NoticeWidgets& widgets = notice_of(*window);
    gtk_label_set_text(GTK_LABEL(widgets.title), notice.title.c_str());  // text, never markup
    gtk_label_set_text(GTK_LABEL(widgets.detail), notice.detail.c_str());
    raise_notice(*window);
    gtk_widget_show(widgets.box);
    ++widgets.ticket;
    ++widgets.shown;
    start_notice_timer(*window, notice.shown_for);
    return {};
  });
}

Status GtkWindowSystem::hide_notice(const std::string& label) {
  return on_main<Status>([&]() -> Status {
    WindowRecord* window = state_->find_window(label);
    if (!window) return no_window(label);
    if (!window->notice.box) return {};
    ++window->notice.ticket;
    gtk_widget_hide(window->notice.box);
    return {};
  });
}

Result<GtkWindowSystem::NoticeInfo> GtkWindowSystem::notice_info(const std::string& window_label) {
  return on_main<Result<NoticeInfo>>([&]() -> Result<NoticeInfo> {
    WindowRecord* window = state_->find_window(window_label);
    if (!window) return no_window(window_label);
    NoticeInfo info;
    const NoticeWidgets& widgets = window->notice;
    info.shown = widgets.shown;
    if (!widgets.box) return info;
    info.title = gtk_label_get_text(GTK_LABEL(widgets.title));
    info.detail = gtk_label_get_text(GTK_LABEL(widgets.detail));
    info.visible = gtk_widget_get_visible(widgets.box) && gtk_widget_get_mapped(widgets.box);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widgets.box, GTK_WIDGET(window->window), 0, 0, &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widgets.box, &allocation);
    info.bounds = {x, y, allocation.width, allocation.height};
    info.above_views = above_every_view(*window);
    return info;
  });
}

}  // namespace talvio::platform::gtk
