#include "shell/permissions.h"

#include <algorithm>

#include "platform/local_scheme.h"
#include "shell/glob.h"

namespace talvio::shell {
namespace {

const std::string kCoreDefault = "core:default";
const std::string kWindowControls = "core:window-controls";

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string with_hyphens(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

std::vector<std::string> allow_ids(std::initializer_list<const char*> commands) {
  std::vector<std::string> ids;
  for (const char* command : commands) ids.push_back(allow_permission_id(command));
  return ids;
}

}  // namespace

PermissionTable::PermissionTable(std::vector<Permission> permissions, std::vector<Grant> grants)
    : permissions_(std::move(permissions)), grants_(std::move(grants)) {}

const Permission* PermissionTable::find_permission(std::string_view id) const {
  for (const auto& permission : permissions_) {
    if (permission.id == id) return &permission;
  }
  return nullptr;
}

bool PermissionTable::grant_covers(const Grant& grant, std::string_view operation) const {
  bool allowed = false;
  for (const auto& id : grant.permissions) {
    const Permission* permission = find_permission(id);
    if (!permission || !contains(permission->operations, operation)) continue;
    if (permission->deny) return false;
    allowed = true;
  }
  return allowed;
}

Decision PermissionTable::check(std::string_view operation, const CallSite& site) const {
  if (site.navigation_pending || !platform::is_local_uri(site.page_uri)) return Decision::Refused;
  bool known = std::any_of(permissions_.begin(), permissions_.end(),
                           [&](const Permission& p) { return contains(p.operations, operation); });
  if (!known) return Decision::Unknown;
  for (const auto& grant : grants_) {
    const std::string& label = grant.match_on == MatchOn::WindowLabel ? site.window_label : site.view_label;
    if (glob_match(grant.pattern, label) && grant_covers(grant, operation)) return Decision::Allowed;
  }
  return Decision::Refused;
}

std::string PermissionTable::validate() const {
  for (const auto& grant : grants_) {
    if (grant.pattern.empty()) return "grant '" + grant.name + "' has an empty pattern";
    for (const auto& id : grant.permissions) {
      if (!find_permission(id)) return "grant '" + grant.name + "' names unknown permission '" + id + "'";
    }
  }
  return {};
}

std::string allow_permission_id(std::string_view command) { return "allow-" + with_hyphens(command); }
std::string deny_permission_id(std::string_view command) { return "deny-" + with_hyphens(command); }

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {
      "open_tool_window", "open_browser",      "list_open_windows", "focus_window",
      "store_read",       "store_write",       "open_panel",        "close_panel",
      "chrome_tab_new",   "chrome_tab_activate", "chrome_tab_close", "open_game_window",
      "chrome_tabs",      "chrome_site_nav",   "chrome_home",
      "store_backup_list", "store_backup_read", "store_backup_restore", "store_export",
      "store_import_read", "store_import",     "chrome_find",       "chrome_zoom",
      "chrome_tab_sleep", "fetch_icon",
  };
  return names;
}

PermissionTable default_permission_table() {
  std::vector<Permission> permissions;
  for (const auto& command : command_names()) {
    permissions.push_back({allow_permission_id(command), {command}, false});
    permissions.push_back({deny_permission_id(command), {command}, true});
  }
  // Built-in operations every grant has: the drag region's double click.
  permissions.push_back({kCoreDefault, {"window:toggle_maximize"}, false});
  // The window buttons and drag region of the top bar, on its own window.
  permissions.push_back({kWindowControls,
                         {"window:minimize", "window:toggle_maximize", "window:close",
                          "window:start_dragging", "window:is_maximized"},
                         false});

  auto with_core = [](std::vector<std::string> ids) {
    ids.push_back(kCoreDefault);
    return ids;
  };
  std::vector<Grant> grants = {
      {"main window", "main", MatchOn::WindowLabel,
       with_core(allow_ids({"open_tool_window", "open_browser", "list_open_windows", "focus_window",
                            "store_read", "store_write", "open_panel", "open_game_window", "store_backup_list",
                            "store_backup_read", "store_backup_restore", "store_export", "store_import_read",
                            "store_import", "fetch_icon"}))},
      {"panel", "panel", MatchOn::WindowLabel,
       with_core(allow_ids({"open_browser", "list_open_windows", "focus_window", "store_read",
                            "store_write", "close_panel"}))},
      {"top bars", "*-bar", MatchOn::ViewLabel, [] {
         auto ids = allow_ids({"open_panel", "chrome_tab_new", "chrome_tab_activate", "chrome_tab_close",
                               "chrome_tabs", "chrome_site_nav", "chrome_home", "chrome_find", "chrome_zoom",
                               "chrome_tab_sleep"});
         ids.push_back(kWindowControls);
         ids.push_back(kCoreDefault);
         return ids;
       }()},
      {"home tabs", "*-tab-home-*", MatchOn::ViewLabel,
       with_core(allow_ids({"open_tool_window", "open_browser", "list_open_windows", "focus_window",
                            "store_read", "store_write", "open_panel", "open_game_window", "store_backup_list",
                            "store_backup_read", "store_backup_restore", "store_export", "store_import_read",
                            "store_import", "fetch_icon"}))},
  };
  return PermissionTable(std::move(permissions), std::move(grants));
}

std::string refusal_message(std::string_view operation) {
  if (operation.substr(0, kWindowOperationPrefix.size()) == kWindowOperationPrefix) {
    return "window operation '" + std::string(operation.substr(kWindowOperationPrefix.size())) +
           "' is not allowed for this page";
  }
  return "command '" + std::string(operation) + "' is not allowed for this page";
}

std::string unknown_command_message(std::string_view operation) {
  if (operation.substr(0, kWindowOperationPrefix.size()) == kWindowOperationPrefix) {
    return "unknown window operation '" + std::string(operation.substr(kWindowOperationPrefix.size())) + "'";
  }
  return "unknown command '" + std::string(operation) + "'";
}

}  // namespace talvio::shell
