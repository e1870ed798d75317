// Links and text dragged from outside a local page and dropped on it. The
// engine's own drop target keeps handling every drop (the dashboard drags its
// tiles inside the page, fields take dropped text); this only watches and
// reports a drop from outside the page that did not land on a field. The
// page itself never goes to a dropped address: local views stay local.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

void forget_drag(ViewRecord& record) {
  if (record.drag) g_object_unref(record.drag);
  record.drag = nullptr;
  record.drag_uris.clear();
  record.drag_text.clear();
}

std::string target_of(GtkSelectionData* data) {
  gchar* name = gdk_atom_name(gtk_selection_data_get_target(data));
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

// The engine asks for the drag's data as the pointer comes in; a copy is kept
// for when the drop comes.
void drag_data_received_cb(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer user) {
  auto* record = static_cast<ViewRecord*>(user);
  if (record->drag != context) {
    forget_drag(*record);
    record->drag = GDK_DRAG_CONTEXT(g_object_ref(context));
  }
  if (gtk_selection_data_get_length(data) <= 0) return;
  const std::string target = target_of(data);
  if (target == "text/uri-list") {
    record->drag_uris.clear();
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri; ++uri) record->drag_uris.emplace_back(*uri);
      g_strfreev(uris);
    }
  } else if (target == "_NETSCAPE_URL") {
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    std::string link(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    link = link.substr(0, link.find('\n'));
    if (record->drag_uris.empty() && !link.empty()) record->drag_uris.push_back(link);
  } else if (guchar* text = gtk_selection_data_get_text(data)) {
    if (record->drag_text.empty()) record->drag_text = reinterpret_cast<const char*>(text);
    g_free(text);
  }
}

// Whether the point (x, y) of the page is a field that takes dropped text;
// the engine puts the text there, and nothing else should happen.
std::string field_test_script(int x, int y) {
  return "const e = document.elementFromPoint(" + std::to_string(x) + ", " + std::to_string(y) + ");\n"
         "if (!e) return false;\n"
         "if (e.isContentEditable || e.closest('textarea')) return true;\n"
         "const input = e.closest('input');\n"
         "return !!input && !['button', 'submit', 'reset', 'checkbox', 'radio', 'image', 'range', 'color',\n"
         "                    'file', 'hidden'].includes(input.type);";
}

void report_unless_on_a_field(GtkWindowSystem::State& state, DroppedItems items, int x, int y) {
  const std::string label = items.view_label;
  evaluate_now(state, label, field_test_script(x, y), [&state, items = std::move(items)](Result<nlohmann::json> on_field) {
    if (!on_field || !on_field->is_boolean() || on_field->get<bool>()) return;
    if (state.drop_handler && state.find_view(items.view_label)) state.drop_handler(items);
  });
}

// Runs before the engine's own drop handler, which ends the signal.
gboolean drop_hook_cb(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer data) {
  auto& state = *static_cast<GtkWindowSystem::State*>(data);
  if (n_values < 4) return TRUE;
  auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  ViewRecord* record = state.view_of_widget(widget);
  if (!record || !record->local) return TRUE;
  auto* context = GDK_DRAG_CONTEXT(g_value_get_object(&values[1]));
  const int x = g_value_get_int(&values[2]);
  const int y = g_value_get_int(&values[3]);
  // A drag that started in this very page (a dashboard tile) is the page's own.
  const bool from_outside = gtk_drag_get_source_widget(context) != widget;
  if (from_outside && record->drag == context) {
    DroppedItems items{record->label, record->window_label, record->drag_uris,
                       record->drag_uris.empty() ? record->drag_text : std::string()};
    report_unless_on_a_field(state, std::move(items), x, y);
  }
  forget_drag(*record);
  return TRUE;  // stay installed
}

}  // namespace

void connect_drops(ViewRecord& record) {
  g_signal_connect(record.view, "drag-data-received", G_CALLBACK(drag_data_received_cb), &record);
}

void forget_drop(ViewRecord& record) { forget_drag(record); }

gulong install_drop_hook(GtkWindowSystem::State& state) {
  guint signal = g_signal_lookup("drag-drop", GTK_TYPE_WIDGET);
  return g_signal_add_emission_hook(signal, 0, drop_hook_cb, &state, nullptr);
}

void remove_drop_hook(gulong hook_id) {
  if (hook_id) g_signal_remove_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), hook_id);
}

void GtkWindowSystem::set_drop_handler(DropHandler handler) {
  on_main<bool>([&] {
    state_->drop_handler = std::move(handler);
    return true;
  });
}

}  // namespace talvio::platform::gtk
