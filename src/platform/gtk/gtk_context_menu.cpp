// The engine's context menu, kept to what a page may offer: "Open link in new
// tab" opens a tab of the same window through the tab machinery (which checks
// the address), "Copy link address" copies it, and every entry that would open
// an address elsewhere is gone.
#include <utility>

#include "platform/context_menu_policy.h"
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

#define ACTION(name) {WEBKIT_CONTEXT_MENU_ACTION_##name, #name}
constexpr std::pair<WebKitContextMenuAction, const char*> kActionNames[] = {
    ACTION(NO_ACTION), ACTION(OPEN_LINK), ACTION(OPEN_LINK_IN_NEW_WINDOW), ACTION(DOWNLOAD_LINK_TO_DISK),
    ACTION(COPY_LINK_TO_CLIPBOARD), ACTION(OPEN_IMAGE_IN_NEW_WINDOW), ACTION(DOWNLOAD_IMAGE_TO_DISK),
    ACTION(COPY_IMAGE_TO_CLIPBOARD), ACTION(COPY_IMAGE_URL_TO_CLIPBOARD), ACTION(OPEN_FRAME_IN_NEW_WINDOW),
    ACTION(GO_BACK), ACTION(GO_FORWARD), ACTION(STOP), ACTION(RELOAD), ACTION(COPY), ACTION(CUT), ACTION(PASTE),
    ACTION(DELETE), ACTION(SELECT_ALL), ACTION(INPUT_METHODS), ACTION(UNICODE), ACTION(SPELLING_GUESS),
    ACTION(NO_GUESSES_FOUND), ACTION(IGNORE_SPELLING), ACTION(LEARN_SPELLING), ACTION(IGNORE_GRAMMAR),
    ACTION(FONT_MENU), ACTION(BOLD), ACTION(ITALIC), ACTION(UNDERLINE), ACTION(OUTLINE), ACTION(INSPECT_ELEMENT),
    ACTION(OPEN_VIDEO_IN_NEW_WINDOW), ACTION(OPEN_AUDIO_IN_NEW_WINDOW), ACTION(COPY_VIDEO_LINK_TO_CLIPBOARD),
    ACTION(COPY_AUDIO_LINK_TO_CLIPBOARD), ACTION(TOGGLE_MEDIA_CONTROLS), ACTION(TOGGLE_MEDIA_LOOP),
    ACTION(ENTER_VIDEO_FULLSCREEN), ACTION(MEDIA_PLAY), ACTION(MEDIA_PAUSE), ACTION(MEDIA_MUTE),
    ACTION(DOWNLOAD_VIDEO_TO_DISK), ACTION(DOWNLOAD_AUDIO_TO_DISK), ACTION(INSERT_EMOJI), ACTION(PASTE_AS_PLAIN_TEXT),
};
#undef ACTION

const char* action_name(WebKitContextMenuAction action) {
  for (const auto& [value, name] : kActionNames) {
    if (value == action) return name;
  }
  return "UNKNOWN";  // newer than this list: not kept
}

std::string item_label(WebKitContextMenuItem* item) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const char* label = action ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  return label ? label : "";
}

void open_link_cb(GSimpleAction*, GVariant* target, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  if (record->options.on_open_link_in_new_tab && target) {
    record->options.on_open_link_in_new_tab(g_variant_get_string(target, nullptr));
  }
}

WebKitContextMenuItem* open_link_item(ViewRecord& record, const char* uri) {
  GSimpleAction* action = g_simple_action_new("open-link-in-new-tab", G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(open_link_cb), &record);
  WebKitContextMenuItem* item =
      webkit_context_menu_item_new_from_gaction(G_ACTION(action), "Open link in new tab", g_variant_new_string(uri));
  g_object_unref(action);
  return item;
}

// The selection is read from a world of the program's own, so a page that
// replaced its getSelection() cannot hand over other text.
constexpr const char* kSelectionWorld = "talvio-selection";
constexpr const char* kReadSelection = "return String(document.getSelection() || '');";

void ask_about_cb(GSimpleAction*, GVariant*, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  GtkWindowSystem::State* state = record->state;
  evaluate_now(*state, record->label, kReadSelection, [state](Result<nlohmann::json> selection) {
    if (!selection || !selection->is_string() || !state->ask_about.ask) return;
    state->ask_about.ask(selection->get<std::string>());
  }, kSelectionWorld, nullptr);
}

WebKitContextMenuItem* ask_about_item(ViewRecord& record, const std::string& label) {
  GSimpleAction* action = g_simple_action_new("ask-about-selection", nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(ask_about_cb), &record);
  WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr);
  g_object_unref(action);
  return item;
}

// Drops what the page may not offer, and separators left at an end or twice.
void filter(WebKitContextMenu* menu, bool site_view) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool last_was_separator = true;
  for (GList* node = items; node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    bool keep;
    if (webkit_context_menu_item_is_separator(item)) {
      keep = !last_was_separator;
    } else if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
      filter(submenu, site_view);
      keep = webkit_context_menu_get_n_items(submenu) > 0;
    } else {
      keep = keep_context_menu_entry(action_name(webkit_context_menu_item_get_stock_action(item)), site_view);
    }
    if (keep) {
      last_was_separator = webkit_context_menu_item_is_separator(item);
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  guint count = webkit_context_menu_get_n_items(menu);
  if (count > 0) {
    WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
}

void relabel_copy_link(WebKitContextMenu* menu) {
  guint count = webkit_context_menu_get_n_items(menu);
  for (guint i = 0; i < count; ++i) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD) continue;
    webkit_context_menu_remove(menu, item);
    webkit_context_menu_insert(menu,
                               webkit_context_menu_item_new_from_stock_action_with_label(
                                   WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "Copy link address"),
                               static_cast<gint>(i));
    return;
  }
}

std::vector<std::string> entry_labels(WebKitContextMenu* menu) {
  std::vector<std::string> labels;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    labels.push_back(webkit_context_menu_item_is_separator(item) ? "-" : item_label(item));
  }
  return labels;
}

gboolean context_menu_cb(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  const bool site_view = !record->local;
  filter(menu, site_view);
  if (site_view && webkit_hit_test_result_context_is_link(hit) && record->options.on_open_link_in_new_tab) {
    if (const char* uri = webkit_hit_test_result_get_link_uri(hit)) {
      webkit_context_menu_prepend(menu, open_link_item(*record, uri));
    }
  }
  relabel_copy_link(menu);
  const AskAboutHooks& ask = record->state->ask_about;
  if (site_view && webkit_hit_test_result_context_is_selection(hit) && ask.label && ask.ask) {
    if (webkit_context_menu_get_n_items(menu) > 0) {
      webkit_context_menu_prepend(menu, webkit_context_menu_item_new_separator());
    }
    webkit_context_menu_prepend(menu, ask_about_item(*record, ask.label()));
  }
  if (record->state->context_menu_observer) record->state->context_menu_observer(record->label, entry_labels(menu));
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu
}

}  // namespace

void connect_context_menu(ViewRecord& record) {
  g_signal_connect(record.view, "context-menu", G_CALLBACK(context_menu_cb), &record);
}

void GtkWindowSystem::set_ask_about_hooks(AskAboutHooks hooks) {
  on_main<bool>([&] {
    state_->ask_about = std::move(hooks);
    return true;
  });
}

void GtkWindowSystem::set_context_menu_observer(ContextMenuObserver observer) {
  on_main<bool>([&] {
    state_->context_menu_observer = std::move(observer);
    return true;
  });
}

}  // namespace talvio::platform::gtk
