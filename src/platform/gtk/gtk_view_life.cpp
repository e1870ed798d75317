// A view's life carried out on the engine: platform/view_life.h decides
// where each step leads and why; here each step's facts are gathered and its
// work done with GTK and WebKit calls.
//
// Two waits come from the engine. A hidden view never draws, and the engine
// leaves a page's full screen in steps that each wait for the view to draw:
// a view hidden in full screen stays shown, drawn see-through, until the page
// and window have left full screen (bounded). And a view closed after its
// page was in full screen while other pages share its web process goes only
// when the engine closes it (the page answered) or the process has gone.
#include <functional>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// How long the full screen must have been over before a view hides, and how
// long at most it stays see-through meanwhile.
constexpr gint64 kHideSettleUs = 300 * 1000;
constexpr gint64 kHideLongestUs = 6000 * 1000;

// Whether a view that is not `going` shows a page of `record`'s web process.
bool process_shared(const ViewRecord& record, const std::function<bool(const ViewRecord&)>& going) {
  if (record.process_group == 0) return true;  // the local pages' one process
  for (const auto& [label, other] : record.state->views) {
    if (other.get() == &record || !other->view || going(*other)) continue;
    if (other->process_group == record.process_group) return true;
  }
  return false;
}

bool window_full_screen(const ViewRecord& record) {
  const WindowRecord* window = record.state->find_window(record.window_label);
  return window && window->fullscreen;
}

ViewFacts facts_for(const ViewRecord& record, ViewStep step) {
  ViewFacts facts;
  facts.window_full_screen = window_full_screen(record);
  if (step == ViewStep::WindowGoing) {
    facts.process_shared =
        process_shared(record, [&](const ViewRecord& other) { return other.window_label == record.window_label; });
  } else if (step == ViewStep::CloseAsked) {
    facts.process_shared = process_shared(record, [&](const ViewRecord& other) { return &other == &record; });
  }
  return facts;
}

// Drawn see-through, insensitive and passing the pointer through, or
// ordinary again.
void set_see_through(ViewRecord& record, bool see_through) {
  GtkWidget* widget = GTK_WIDGET(record.view);
  gtk_widget_set_opacity(widget, see_through ? 0 : 1);
  gtk_widget_set_sensitive(widget, !see_through);
  if (WindowRecord* window = record.state->find_window(record.window_label)) {
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(window->overlay), widget, see_through);
  }
}

void show_see_through(ViewRecord& record) {
  set_see_through(record, true);
  gtk_widget_show(GTK_WIDGET(record.view));
}

// Only what places the view stays: nothing of its page reaches the program.
void quieten(ViewRecord& record) {
  const WebViewOptions& options = record.options;
  WebViewOptions quiet;
  quiet.label = options.label;
  quiet.page = options.page;
  quiet.identity = options.identity;
  quiet.profile_folder = options.profile_folder;
  quiet.bounds = options.bounds;
  quiet.fill_window = options.fill_window;
  quiet.transparent_background = options.transparent_background;
  record.options = std::move(quiet);
}

// The record of `held`'s view, while it still has that engine view.
ViewRecord* record_of(GtkWindowSystem::State* state, const std::string& label, const HeldView& held) {
  ViewRecord* record = state->find_view(label);
  return record && record->view == held.get() ? record : nullptr;
}

// Looks every kFullScreenCheckMs whether the hide's wait is over.
void settle_hide(ViewRecord& record) {
  record.hide_settling = FullScreenSettling::from_now(kHideSettleUs, kHideLongestUs);
  repeat_work(kFullScreenCheckMs, [state = record.state, label = record.label, held = hold_view(record.view)] {
    ViewRecord* record = record_of(state, label, held);
    if (!record || !hiding(record->phase)) return false;  // shown, closed or gone meanwhile
    if (!record->hide_settling.done(*record)) return true;
    step_view(*record, ViewStep::HideSettled);
    return false;
  });
}

// Asked on the next turn of the loop: with no web process running, the
// engine answers at once, from inside the step that asked.
void ask_engine_to_close(ViewRecord& record) {
  post_work([state = record.state, label = record.label, held = hold_view(record.view)] {
    ViewRecord* record = record_of(state, label, held);
    if (record && record->phase == ViewPhase::Closing) webkit_web_view_try_close(record->view);
  });
}

void destroy_soon(ViewRecord& record) {
  post_work([state = record.state, label = record.label, held = hold_view(record.view)] {
    if (ViewRecord* record = record_of(state, label, held)) gtk_widget_destroy(GTK_WIDGET(record->view));
  });
}

void do_work(ViewRecord& record, ViewPhase from, ViewWork work) {
  const bool was_see_through = has_engine_view(from) && !seen_when_shown(from);
  switch (work) {
    case ViewWork::Nothing: return;
    case ViewWork::HideNow:
      if (was_see_through) set_see_through(record, false);
      return gtk_widget_hide(widget_of(record));
    case ViewWork::ShowNow:
      if (was_see_through) set_see_through(record, false);
      return gtk_widget_show(widget_of(record));
    case ViewWork::HideWhenSettled:
      show_see_through(record);
      return settle_hide(record);
    case ViewWork::DestroyNow: return gtk_widget_destroy(widget_of(record));
    case ViewWork::DestroySoon: return destroy_soon(record);
    case ViewWork::EndProcessThenDestroy:
      webkit_web_view_terminate_web_process(record.view);
      return gtk_widget_destroy(GTK_WIDGET(record.view));
    case ViewWork::EndProcess: return webkit_web_view_terminate_web_process(record.view);
    case ViewWork::LeaveFullScreenThenClose:
      quieten(record);
      show_see_through(record);
      return ask_page_to_leave_full_screen(record.view);
    case ViewWork::WaitForWindow:
      quieten(record);
      return show_see_through(record);
    case ViewWork::AskEngineToClose:
      if (reports_page(from)) quieten(record);
      show_see_through(record);
      return ask_engine_to_close(record);
  }
}

bool closing(ViewPhase phase) { return has_engine_view(phase) && !reports_page(phase) && phase != ViewPhase::Ending; }

void engine_closed_cb(WebKitWebView*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (closing(record->phase)) step_view(*record, ViewStep::EngineDone);
}

// A closing page's "leave this page?" is answered for the person, who closed it.
gboolean script_dialog_cb(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (reports_page(record->phase)) return FALSE;
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
  return TRUE;
}

}  // namespace

FullScreenSettling FullScreenSettling::from_now(gint64 settle_us, gint64 longest_us) {
  return {settle_us, g_get_monotonic_time() + longest_us, 0};
}

bool FullScreenSettling::done(const ViewRecord& record) {
  const gint64 now = g_get_monotonic_time();
  if (page_in_full_screen(record.phase) || window_full_screen(record)) {
    over_since = 0;
  } else if (over_since == 0) {
    over_since = now;
  }
  const bool settled = over_since != 0 && now - over_since >= settle_us;
  return settled || now >= deadline;
}

void step_view(ViewRecord& record, ViewStep step) {
  const ViewPhase from = record.phase;
  auto next = next_phase(from, step, facts_for(record, step));
  if (!next) return;
  record.phase = next->to;
  do_work(record, from, next->work);
}

void connect_view_life(ViewRecord& record) {
  g_signal_connect(record.view, "close", G_CALLBACK(engine_closed_cb), &record);
  g_signal_connect(record.view, "script-dialog", G_CALLBACK(script_dialog_cb), &record);
}

bool shown_to_the_person(const ViewRecord& record) {
  return gtk_widget_get_visible(widget_of(record)) && seen_when_shown(record.phase);
}

void settle_views_of_window(WindowRecord& window) {
  for (auto& [label, record] : window.state->views) {
    if (record->window_label == window.label) step_view(*record, ViewStep::WindowGoing);
  }
}

void window_full_screen_changed(WindowRecord& window) {
  if (window.fullscreen) return;
  std::vector<ViewRecord*> in_window;
  for (auto& [label, record] : window.state->views) {
    if (record->window_label == window.label) in_window.push_back(record.get());
  }
  for (ViewRecord* record : in_window) step_view(*record, ViewStep::WindowLeftFullScreen);
}

}  // namespace talvio::platform::gtk
