// Which page may call which command or built-in window operation.
//
// A grant names a label pattern, whether it is matched against the calling
// web view's label or its window's label, and the permissions it holds. Only
// pages of the local scheme are ever allowed anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvio::shell {

// Operations that are not commands carry this prefix in the permission table
// ("window:close"); command names never contain a colon.
inline constexpr std::string_view kWindowOperationPrefix = "window:";

enum class MatchOn { WindowLabel, ViewLabel };

struct Permission {
  std::string id;                       // "allow-open-browser", "core:window-controls"
  std::vector<std::string> operations;  // command names or "window:<op>"
  bool deny = false;                    // a deny wins over every allow
};

struct Grant {
  std::string name;
  std::string pattern;
  MatchOn match_on;
  std::vector<std::string> permissions;  // permission ids
};

struct CallSite {
  std::string view_label;
  std::string window_label;
  std::string page_uri;             // the page the view last committed to
  bool navigation_pending = false;  // a load started and has not committed yet
};

enum class Decision { Allowed, Refused, Unknown };

class PermissionTable {
 public:
  PermissionTable(std::vector<Permission> permissions, std::vector<Grant> grants);

  // Refused for every page outside the local scheme and for every call made
  // while the view is between the start of a load and its commit (the caller
  // may be a page on its way out); Unknown for names that no permission
  // mentions; otherwise Allowed when a matching grant holds a permission that
  // covers the operation.
  Decision check(std::string_view operation, const CallSite& site) const;

  const std::vector<Grant>& grants() const { return grants_; }
  const std::vector<Permission>& permissions() const { return permissions_; }
  // Empty when every grant names an existing permission; else what is wrong.
  std::string validate() const;

 private:
  const Permission* find_permission(std::string_view id) const;
  bool grant_covers(const Grant& grant, std::string_view operation) const;

  std::vector<Permission> permissions_;
  std::vector<Grant> grants_;
};

// "allow-" + the command with underscores turned into hyphens.
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

// The pages of the program that call commands. A dashboard is the main
// window's page and every home tab's; both get the same grants.
enum class Caller { Dashboard, Panel, TopBar, QuickPrompt };
inline constexpr Caller kEveryCaller[] = {Caller::Dashboard, Caller::Panel, Caller::TopBar, Caller::QuickPrompt};

// "dashboard", "panel", "top bar", "quick prompt".
std::string_view caller_name(Caller caller);

// The built-in window operations a caller may use, without the prefix.
std::vector<std::string> window_operations_of(Caller caller);

// A command and the pages allowed to call it, as its entry in the command table names them.
struct CommandCallers {
  std::string name;
  std::vector<Caller> callers;
};

// One allow and one deny permission per command, one grant per place a
// caller's page lives (its label pattern), holding the commands that name it.
PermissionTable permission_table_for(const std::vector<CommandCallers>& commands);

// The page-facing texts of a refusal.
std::string refusal_message(std::string_view operation);
std::string unknown_command_message(std::string_view operation);

}  // namespace talvio::shell
