// Printing a page. The engine's own handling of print() runs an
// application-modal dialog in a loop of its own: no other window takes input
// until it ends, and a page calling print() again brings it straight back.
// So every print goes through a dialog of ours instead: one per view at most,
// belonging to the view's window but modal to nothing, and gone with the view.
// Which requests may show one is decided above this layer; the person's last
// click or key press in a view is what the decision goes by.
#include <gtk/gtkunixprint.h>

#include <utility>

#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// At most this many dialogs that ended are kept for print_dialogs().
constexpr std::size_t kEndedDialogsKept = 64;

// Presses are numbered across every view, so that a new view given the label
// of one gone never has its first presses taken for ones already used.
uint64_t presses_seen = 0;

PrintDialogRecord* open_dialog_of(GtkWindowSystem::State& state, const std::string& view_label) {
  for (auto& shown : state.print_dialogs) {
    if (shown->dialog && shown->info.view_label == view_label) return shown.get();
  }
  return nullptr;
}

void forget_old_dialogs(GtkWindowSystem::State& state) {
  std::size_t ended = 0;
  for (const auto& shown : state.print_dialogs) ended += shown->dialog ? 0 : 1;
  for (auto it = state.print_dialogs.begin(); ended > kEndedDialogsKept && it != state.print_dialogs.end();) {
    if ((*it)->dialog) {
      ++it;
      continue;
    }
    it = state.print_dialogs.erase(it);
    --ended;
  }
}

void end_dialog(PrintDialogRecord& shown, PrintDialogEnd end) {
  GtkWidget* dialog = std::exchange(shown.dialog, nullptr);
  if (!dialog) return;  // ended already
  shown.info.open = false;
  g_signal_handlers_disconnect_by_data(dialog, &shown);
  g_signal_handlers_disconnect_by_data(shown.view, &shown);
  gtk_widget_destroy(dialog);
  g_clear_object(&shown.view);
  const PrintHooks& hooks = shown.state->print_hooks;
  if (hooks.ended) hooks.ended(shown.info.view_label, end);
}

// The page printed as the person set it up in the dialog, on a print
// operation of its own: the engine holds it until it has finished.
void print_as_chosen(WebKitWebView* view, GtkPrintUnixDialog* dialog) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
  if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog)) {
    gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
  }
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  if (GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(dialog)) {
    webkit_print_operation_set_page_setup(operation, setup);
  }
  g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
  webkit_print_operation_print(operation);
}

void print_response_cb(GtkDialog* dialog, gint response, gpointer data) {
  auto* shown = static_cast<PrintDialogRecord*>(data);
  const bool print = response == GTK_RESPONSE_OK;
  if (print) print_as_chosen(shown->view, GTK_PRINT_UNIX_DIALOG(dialog));
  end_dialog(*shown, print ? PrintDialogEnd::Printed : PrintDialogEnd::Cancelled);
}

// The dialog went with its window or its view.
void print_dialog_gone_cb(GtkWidget*, gpointer data) {
  end_dialog(*static_cast<PrintDialogRecord*>(data), PrintDialogEnd::Gone);
}

GtkWidget* make_print_dialog(WindowRecord* window) {
  GtkWidget* widget = gtk_print_unix_dialog_new("Print", window ? window->window : nullptr);
  auto* dialog = GTK_PRINT_UNIX_DIALOG(widget);
  // The window's other tabs, and every other window, keep taking input.
  gtk_window_set_modal(GTK_WINDOW(widget), FALSE);
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  // What the engine lays out itself, as its own dialog offers.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                   GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                   GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                   GTK_PRINT_CAPABILITY_SCALE));
  return widget;
}

void show_print_dialog(ViewRecord& record, bool by_person) {
  auto& state = *record.state;
  WindowRecord* window = state.find_window(record.window_label);
  auto shown = std::make_unique<PrintDialogRecord>();
  shown->state = &state;
  shown->info = {record.label, record.window_label, by_person, true, false};
  shown->dialog = make_print_dialog(window);
  shown->view = WEBKIT_WEB_VIEW(g_object_ref(record.view));
  shown->info.modal = gtk_window_get_modal(GTK_WINDOW(shown->dialog));
  g_signal_connect(shown->dialog, "response", G_CALLBACK(print_response_cb), shown.get());
  // Gone with its view or its window, as the site's other dialogs, and
  // passing the window's shortcuts on (Ctrl+W closes the tab, dialog and all).
  g_signal_connect(shown->dialog, "destroy", G_CALLBACK(print_dialog_gone_cb), shown.get());
  own_site_dialog(shown->dialog, record);
  gtk_widget_show(shown->dialog);
  state.print_dialogs.push_back(std::move(shown));
  forget_old_dialogs(state);
}

PrintRequest request_of(const ViewRecord& record, bool by_person) {
  PrintRequest request;
  request.view_label = record.label;
  request.page_uri = record.committed_uri;
  request.by_person = by_person;
  if (record.input_serial > 0) request.input_age_ms = (g_get_monotonic_time() - record.last_input_us) / 1000;
  request.input_serial = record.input_serial;
  return request;
}

void ask_to_print(ViewRecord& record, bool by_person) {
  auto& state = *record.state;
  PrintDialogRecord* open = open_dialog_of(state, record.label);
  const PrintHooks& hooks = state.print_hooks;
  // Asked even while the view's dialog is open, which the decision knows.
  const bool show = hooks.may_show ? hooks.may_show(request_of(record, by_person)) : by_person && !open;
  if (open) {
    if (by_person) gtk_window_present(GTK_WINDOW(open->dialog));  // the person is shown the one there is
    return;
  }
  if (show) show_print_dialog(record, by_person);
}

gboolean print_cb(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (reports_page(record->phase)) ask_to_print(*record, false);
  return TRUE;  // never the engine's own dialog
}

// A press the page gets: the window's shortcuts never reach the view, and
// Escape asks for nothing. The engine hands a key the page left back once
// more; the same event counts once.
gboolean input_cb(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (event->type == GDK_KEY_PRESS && event->key.keyval == GDK_KEY_Escape) return FALSE;
  const guint32 time = gdk_event_get_time(event);
  if (record->input_serial > 0 && time == record->last_input_event_time) return FALSE;
  record->last_input_event_time = time;
  record->last_input_us = g_get_monotonic_time();
  record->input_serial = ++presses_seen;
  return FALSE;
}

struct ViewLabel {
  GtkWindowSystem::State* state;
  std::string label;
};

// The engine view went. Its record went just before, when the view itself
// went (and with it what was decided for it); a view put to sleep keeps it.
void engine_view_gone_cb(GtkWidget*, gpointer data) {
  auto* view = static_cast<ViewLabel*>(data);
  const PrintHooks& hooks = view->state->print_hooks;
  if (!view->state->find_view(view->label) && hooks.ended) hooks.ended(view->label, PrintDialogEnd::Gone);
}

void free_view_label(gpointer data, GClosure*) { delete static_cast<ViewLabel*>(data); }

}  // namespace

void connect_print(ViewRecord& record) {
  g_signal_connect(record.view, "print", G_CALLBACK(print_cb), &record);
  g_signal_connect(record.view, "button-press-event", G_CALLBACK(input_cb), &record);
  g_signal_connect(record.view, "key-press-event", G_CALLBACK(input_cb), &record);
  // After the record's own destroy handler, connected first.
  g_signal_connect_data(record.view, "destroy", G_CALLBACK(engine_view_gone_cb),
                        new ViewLabel{record.state, record.label}, free_view_label, GConnectFlags(0));
}

void close_print_dialog(ViewRecord& record) {
  if (PrintDialogRecord* open = open_dialog_of(*record.state, record.label)) end_dialog(*open, PrintDialogEnd::Gone);
}

Status GtkWindowSystem::print(const std::string& label) {
  return ON_VIEW(label, {
    if (view_away(*view)) return page_away(label);
    ask_to_print(*view, true);
  });
}

void GtkWindowSystem::set_print_hooks(PrintHooks hooks) {
  on_main<bool>([&] {
    state_->print_hooks = std::move(hooks);
    return true;
  });
}

std::vector<PrintDialogInfo> GtkWindowSystem::print_dialogs() {
  return on_main<std::vector<PrintDialogInfo>>([&] {
    std::vector<PrintDialogInfo> out;
    for (const auto& shown : state_->print_dialogs) out.push_back(shown->info);
    return out;
  });
}

Status GtkWindowSystem::cancel_print_dialog(const std::string& view_label) {
  return on_main<Status>([&]() -> Status {
    for (auto& shown : state_->print_dialogs) {
      if (!shown->dialog || (!view_label.empty() && shown->info.view_label != view_label)) continue;
      gtk_dialog_response(GTK_DIALOG(shown->dialog), GTK_RESPONSE_CANCEL);
      return {};
    }
    return fail("no print dialog is open");
  });
}

}  // namespace talvio::platform::gtk
