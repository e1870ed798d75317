#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "shell/command_table.h"
#include "shell/glob.h"

namespace talvio::shell {
namespace {

const std::string kLocalPage = "talvio://localhost/index.html";

struct Caller {
  const char* name;
  CallSite site;
};

// One caller per grant, as the program labels them.
const Caller kMain{"main window", {"main", "main", kLocalPage}};
const Caller kHome{"home tab", {"tool-chat-tab-home-3", "tool-chat", kLocalPage}};
const Caller kPanel{"panel", {"panel", "panel", "talvio://localhost/panel.html?kind=notes&from=main"}};
const Caller kBar{"top bar", {"browser-bar", "browser", "talvio://localhost/chrome_bar.html"}};
const Caller kQuick{"quick prompt", {"quick-prompt", "quick-prompt", "talvio://localhost/quick_prompt.html"}};

// The allow table: for each command, which of main / home / panel / bar /
// quick prompt may call it.
struct Row {
  const char* command;
  bool main, home, panel, bar, quick = false;
};
const std::vector<Row> kTable = {
    {"open_tool_window", true, true, false, false},
    {"open_browser", true, true, true, false},
    {"list_open_windows", true, true, true, false},
    {"focus_window", true, true, true, false},
    {"store_read", true, true, true, false, true},
    {"store_write", true, true, true, false},
    {"open_panel", true, true, false, true},
    {"close_panel", false, false, true, false},
    {"open_game_window", true, true, false, false},
    {"chrome_tab_new", false, false, false, true},
    {"chrome_tab_activate", false, false, false, true},
    {"chrome_tab_close", false, false, false, true},
    {"chrome_tabs", false, false, false, true},
    {"chrome_site_nav", false, false, false, true},
    {"chrome_home", false, false, false, true},
    // The saved state as a whole: the dashboard's pages only.
    {"store_backup_list", true, true, false, false},
    {"store_backup_read", true, true, false, false},
    {"store_backup_restore", true, true, false, false},
    {"store_export", true, true, false, false},
    {"store_import_read", true, true, false, false},
    {"store_import", true, true, false, false},
    {"chrome_find", false, false, false, true},
    {"chrome_zoom", false, false, false, true},
    {"chrome_tab_sleep", false, false, false, true},
    // The compare window: opened from the dashboard, run from its own bar.
    {"open_compare_window", true, true, false, false},
    {"compare_panes", false, false, false, true},
    {"compare_pane_focus", false, false, false, true},
    {"compare_divider_drag", false, false, false, true},
    {"compare_pane_close", false, false, false, true},
    {"compare_pane_own_window", false, false, false, true},
    {"compare_send", false, false, false, true},
    // Tile icons: the dashboard's pages only.
    {"fetch_icon", true, true, false, false},
    // Tools' profiles: added accounts' folders, signing out, the size on disk.
    {"make_copy_profile", true, true, false, false},
    {"delete_copy_profile", true, true, false, false},
    {"clear_tool_data", true, true, false, false},
    {"reset_tool_zoom", true, true, false, false},
    {"chrome_window_marker", false, false, false, true},
    {"chrome_add_account", false, false, false, true},
    {"tool_data_size", true, true, false, false},
    // The tools the rows hold, told for `talvio --open`, and the quick
    // prompt's key in the side bar: the dashboard's pages only.
    {"set_dashboard_tools", true, true, false, false},
    {"global_shortcut", true, true, false, false},
    {"set_global_shortcut", true, true, false, false},
    // The quick prompt: shown from the dashboard, driven by its own page only.
    {"show_quick_prompt", true, true, false, false},
    {"read_quick_prompt", false, false, false, false, true},
    {"close_quick_prompt", false, false, false, false, true},
    {"send_quick_prompt", false, false, false, false, true},
    // Built-in window operations: the drag region's double click for all,
    // the window buttons for top bars only.
    {"window:toggle_maximize", true, true, true, true, true},
    {"window:minimize", false, false, false, true},
    {"window:close", false, false, false, true},
    {"window:start_dragging", false, false, false, true},
    {"window:is_maximized", false, false, false, true},
};

TEST(PermissionTable, EveryCellOfTheAllowTable) {
  PermissionTable table = default_permission_table();
  for (const Row& row : kTable) {
    const std::pair<const Caller*, bool> cells[] = {{&kMain, row.main}, {&kHome, row.home},
                                                    {&kPanel, row.panel}, {&kBar, row.bar},
                                                    {&kQuick, row.quick}};
    for (const auto& [caller, allowed] : cells) {
      EXPECT_EQ(table.check(row.command, caller->site), allowed ? Decision::Allowed : Decision::Refused)
          << row.command << " from " << caller->name;
    }
  }
}

TEST(PermissionTable, CoversExactlyTheProgramsCommands) {
  std::vector<std::string> commands;
  for (const Row& row : kTable) {
    if (std::string(row.command).find(':') == std::string::npos) commands.push_back(row.command);
  }
  std::vector<std::string> names = command_names();
  std::sort(commands.begin(), commands.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(commands, names);
}

TEST(PermissionTable, EdgeCallersMatchNothing) {
  PermissionTable table = default_permission_table();
  struct Case {
    const char* name;
    CallSite site;
    const char* operation;
  };
  const std::vector<Case> cases = {
      {"window main-2", {"main-2", "main-2", kLocalPage}, "store_read"},
      {"view bar without hyphen", {"bar", "bar", "talvio://localhost/chrome_bar.html"}, "chrome_tabs"},
      {"view main in another window", {"main", "browser", kLocalPage}, "store_read"},
      {"site tab of the browser", {"browser-tab-site-1", "browser", kLocalPage}, "open_browser"},
      {"site tab of a tool", {"tool-chat-tab-site-2", "tool-chat", kLocalPage}, "chrome_tabs"},
      {"site tab asking for a window button", {"browser-tab-site-1", "browser", kLocalPage}, "window:close"},
      {"top bar label is case-sensitive", {"browser-BAR", "browser", kLocalPage}, "chrome_tabs"},
      {"home-tab pattern needs the hyphens", {"browser-tab-home", "browser", kLocalPage}, "store_read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.check(c.operation, c.site), Decision::Refused) << c.name;
  }
}

TEST(PermissionTable, HomeTabOfAToolWindowMayOpenGames) {
  PermissionTable table = default_permission_table();
  EXPECT_EQ(table.check("open_game_window", {"tool-abc-tab-home-3", "tool-abc", kLocalPage}), Decision::Allowed);
}

TEST(PermissionTable, PagesOutsideTheLocalSchemeAreRefusedEverything) {
  PermissionTable table = default_permission_table();
  const std::vector<std::string> origins = {
      "https://example.com/",      "http://localhost/index.html", "talvio://localhost.evil.com/index.html",
      "talvio://evil/index.html",  "file:///index.html",          "about:blank",
      "",                          "TALVIO://localhost/index.html",
  };
  for (const auto& origin : origins) {
    for (const Caller* caller : {&kMain, &kHome, &kPanel, &kBar}) {
      CallSite site = caller->site;
      site.page_uri = origin;
      EXPECT_EQ(table.check("open_panel", site), Decision::Refused) << origin << " " << caller->name;
      EXPECT_EQ(table.check("window:toggle_maximize", site), Decision::Refused) << origin;
      EXPECT_EQ(table.check("no_such_command", site), Decision::Refused) << origin;
    }
  }
}

TEST(PermissionTable, NothingIsAllowedBetweenALoadStartAndItsCommit) {
  PermissionTable table = default_permission_table();
  for (const Caller* caller : {&kMain, &kHome, &kPanel, &kBar}) {
    CallSite site = caller->site;
    site.navigation_pending = true;
    for (const Row& row : kTable) EXPECT_EQ(table.check(row.command, site), Decision::Refused) << row.command;
    EXPECT_EQ(table.check("no_such_command", site), Decision::Refused) << caller->name;
  }
}

TEST(PermissionTable, UnknownNamesAreToldApartFromRefusals) {
  PermissionTable table = default_permission_table();
  EXPECT_EQ(table.check("no_such_command", kMain.site), Decision::Unknown);
  EXPECT_EQ(table.check("Store_Read", kMain.site), Decision::Unknown);
  EXPECT_EQ(table.check("window:fullscreen", kBar.site), Decision::Unknown);
}

TEST(PermissionTable, PermissionIdentifiers) {
  EXPECT_EQ(allow_permission_id("open_browser"), "allow-open-browser");
  EXPECT_EQ(deny_permission_id("store_write"), "deny-store-write");
  EXPECT_EQ(allow_permission_id("chrome_tab_activate"), "allow-chrome-tab-activate");
  PermissionTable table = default_permission_table();
  EXPECT_EQ(table.validate(), "");
  for (const auto& grant : table.grants()) {
    for (const auto& id : grant.permissions) EXPECT_NE(id.rfind("deny-", 0), 0u) << grant.name << " uses " << id;
  }
}

TEST(PermissionTable, ADenyInAGrantWinsOverItsAllow) {
  PermissionTable table({{"allow-store-read", {"store_read"}, false}, {"deny-store-read", {"store_read"}, true}},
                        {{"main window", "main", MatchOn::WindowLabel, {"allow-store-read", "deny-store-read"}},
                         {"broken", "x", MatchOn::ViewLabel, {"allow-nothing"}}});
  EXPECT_EQ(table.check("store_read", kMain.site), Decision::Refused);
  EXPECT_EQ(table.validate(), "grant 'broken' names unknown permission 'allow-nothing'");
}

TEST(PermissionTable, RefusalsNameTheOperation) {
  EXPECT_EQ(refusal_message("store_read"), "command 'store_read' is not allowed for this page");
  EXPECT_EQ(refusal_message("window:close"), "window operation 'close' is not allowed for this page");
  EXPECT_EQ(unknown_command_message("frobnicate"), "unknown command 'frobnicate'");
}

TEST(Glob, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const std::vector<Case> cases = {
      {"*-bar", "browser-bar", true},
      {"*-bar", "-bar", true},
      {"*-bar", "bar", false},
      {"*-bar", "browser-bar-2", false},
      {"*-tab-home-*", "w-tab-home-1", true},
      {"*-tab-home-*", "-tab-home-", true},
      {"*-tab-home-*", "tool-x-tab-site-1", false},
      {"*-tab-home-*", "tool-a-tab-home-b-tab-home-", true},
      {"main", "main", true},
      {"main", "main-2", false},
      {"main", "Main", false},
      {"", "", true},
      {"*", "", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace talvio::shell
