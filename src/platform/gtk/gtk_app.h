// The program as a desktop application: one running copy per data folder
// over the session bus, desktop notifications, and the user's folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvio::platform::gtk {

enum class InstanceRole {
  Primary,    // this process runs the program
  Secondary,  // another copy runs; it has been handed the arguments and has answered
};

struct InstanceClaim {
  InstanceRole role = InstanceRole::Primary;
  int exit_status = 0;  // for Secondary: the running copy's answer
};

// Claims `application_id` on the session bus. When another process holds it,
// that process is handed `arguments` (after the program's name), its answer's
// lines go to this process's standard error, and Secondary is returned with
// its exit status. Without a session bus the program runs as a copy of its
// own (one line on stderr says so).
InstanceClaim claim_single_instance(const std::string& application_id, const std::vector<std::string>& arguments);

// Answers a later start once, from any thread: its exit status and the
// lines it prints on standard error.
using StartReply = std::function<void(int status, const std::string& message)>;
// Runs on the main loop each time a later start hands this copy its arguments.
void set_command_line_handler(std::function<void(std::vector<std::string> arguments, StartReply reply)> handler);
// Runs on the main loop each time a later start activates this copy.
void set_activate_handler(std::function<void()> handler);
// Releases the application at exit.
void release_single_instance();

// A button on a notice that turns a site's notices off.
struct TurnOffButton {
  std::string label;
  std::string profile_folder;
  std::string origin;
};

// A desktop notification, its body plain text; silently skipped where no
// notification service exists (or no session bus).
void send_notification(const std::string& title, const std::string& body,
                       const std::optional<TurnOffButton>& button = std::nullopt);
// Runs on the main loop when the person presses a notice's TurnOffButton.
void set_turn_off_handler(std::function<void(const std::string& profile_folder, const std::string& origin)> handler);

// A notice that a tab finished; clicking it (its default action) reaches the
// show-tab handler on the main loop. A later one for the tab replaces it.
void send_tab_notification(const std::string& title, const std::string& body, const std::string& window_label,
                           const std::string& tab_label);
void withdraw_tab_notification(const std::string& tab_label);
void set_show_tab_handler(std::function<void(const std::string& window_label, const std::string& tab_label)> handler);

// The XDG Downloads user directory, when one is set.
std::optional<std::string> user_download_dir();
std::string home_dir();

}  // namespace talvio::platform::gtk
