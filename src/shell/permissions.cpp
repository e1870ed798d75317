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

bool contains_caller(const std::vector<Caller>& callers, Caller caller) {
  return std::find(callers.begin(), callers.end(), caller) != callers.end();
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

namespace {

// Where each caller's pages live. Top bars also get the window controls.
struct CallerPlace {
  Caller caller;
  const char* grant;
  const char* pattern;
  MatchOn match_on;
};
constexpr CallerPlace kPlaces[] = {
    {Caller::Dashboard, "main window", "main", MatchOn::WindowLabel},
    {Caller::Panel, "panel", "panel", MatchOn::WindowLabel},
    {Caller::QuickPrompt, "quick prompt", "quick-prompt", MatchOn::WindowLabel},
    {Caller::TopBar, "top bars", "*-bar", MatchOn::ViewLabel},
    {Caller::Dashboard, "home tabs", "*-tab-home-*", MatchOn::ViewLabel},
};

// Built-in operations every page has: the drag region's double click.
const std::vector<std::string> kCoreOperations = {"toggle_maximize"};
// The window buttons and drag region of the top bar, on its own window.
const std::vector<std::string> kWindowControlOperations = {"minimize", "toggle_maximize", "close",
                                                           "start_dragging", "is_maximized"};

std::vector<std::string> prefixed(const std::vector<std::string>& operations) {
  std::vector<std::string> out;
  for (const auto& op : operations) out.push_back(std::string(kWindowOperationPrefix) + op);
  return out;
}

std::vector<std::string> grant_permissions(Caller caller, const std::vector<CommandCallers>& commands) {
  std::vector<std::string> ids;
  for (const auto& command : commands) {
    if (contains_caller(command.callers, caller)) ids.push_back(allow_permission_id(command.name));
  }
  if (caller == Caller::TopBar) ids.push_back(kWindowControls);
  ids.push_back(kCoreDefault);
  return ids;
}

}  // namespace

std::string_view caller_name(Caller caller) {
  switch (caller) {
    case Caller::Dashboard: return "dashboard";
    case Caller::Panel: return "panel";
    case Caller::TopBar: return "top bar";
    case Caller::QuickPrompt: return "quick prompt";
  }
  return "";
}

std::vector<std::string> window_operations_of(Caller caller) {
  if (caller == Caller::TopBar) return kWindowControlOperations;
  return kCoreOperations;
}

PermissionTable permission_table_for(const std::vector<CommandCallers>& commands) {
  std::vector<Permission> permissions;
  for (const auto& command : commands) {
    permissions.push_back({allow_permission_id(command.name), {command.name}, false});
    permissions.push_back({deny_permission_id(command.name), {command.name}, true});
  }
  permissions.push_back({kCoreDefault, prefixed(kCoreOperations), false});
  permissions.push_back({kWindowControls, prefixed(kWindowControlOperations), false});

  std::vector<Grant> grants;
  for (const auto& place : kPlaces) {
    grants.push_back({place.grant, place.pattern, place.match_on, grant_permissions(place.caller, commands)});
  }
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
