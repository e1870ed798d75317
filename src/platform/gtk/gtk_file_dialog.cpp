// The system's file dialog (a portal where the desktop offers one, else GTK's
// own), owned by the window it was asked for. Every text is set as plain text.
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

struct PendingChoice {
  GtkWindowSystem::State* state;
  FileChosen done;
};

// As browsers do: where the person last picked a file in this run, else the
// Downloads folder, else home, never the folder the program was started from.
std::string start_folder(const GtkWindowSystem::State& state) {
  if (!state.last_file_folder.empty() && g_file_test(state.last_file_folder.c_str(), G_FILE_TEST_IS_DIR)) {
    return state.last_file_folder;
  }
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

void remember_folder(GtkWindowSystem::State& state, const std::string& path) {
  char* folder = g_path_get_dirname(path.c_str());
  state.last_file_folder = folder;
  g_free(folder);
}

void file_dialog_response_cb(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Local files only: a remote location has no path and counts as no answer.
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
      remember_folder(*pending->state, *path);
    }
  }
  FileChosen done = std::move(pending->done);
  delete pending;
  g_object_unref(dialog);
  done(std::move(path));
}

GtkFileFilter* filter_for(const FileDialog& dialog) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
  for (const auto& pattern : dialog.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
  return filter;
}

}  // namespace

void GtkWindowSystem::choose_file(const FileDialog& dialog, FileChosen done) {
  post_to_main([this, dialog, done = std::move(done)]() mutable {
    WindowRecord* window = state_->find_window(dialog.window_label);
    const bool save = dialog.purpose == FileDialog::Purpose::Save;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        dialog.title.c_str(), window ? window->window : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, start_folder(*state_).c_str());
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, dialog.suggested_name.c_str());
    }
    if (!dialog.patterns.empty()) {
      gtk_file_chooser_add_filter(chooser, filter_for(dialog));
      GtkFileFilter* all = gtk_file_filter_new();
      gtk_file_filter_set_name(all, "All files");
      gtk_file_filter_add_pattern(all, "*");
      gtk_file_chooser_add_filter(chooser, all);
    }
    g_signal_connect(native, "response", G_CALLBACK(file_dialog_response_cb), (new PendingChoice{state_.get(), std::move(done)}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  });
}

}  // namespace talvio::platform::gtk
