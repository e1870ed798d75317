// The files the pages and their tests take from the program's definitions:
// checked in as talvio_page_contract writes them, and saying what the
// permission table decides.
#include "shell/page_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "shell/command_table.h"
#include "shell/permissions.h"

namespace talvio::shell {
namespace {

std::string read_source_file(const std::string& path) {
  std::ifstream in(std::string(TALVIO_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where each caller's pages call from, as the program labels them.
struct Place {
  Caller caller;
  CallSite site;
};
const Place kPlaces[] = {
    {Caller::Dashboard, {"main", "main", "talvio://localhost/index.html"}},
    {Caller::Dashboard, {"browser-tab-home-2", "browser", "talvio://localhost/index.html"}},
    {Caller::Dashboard, {"tool-chat-tab-home-3", "tool-chat", "talvio://localhost/index.html"}},
    {Caller::Panel, {"panel", "panel", "talvio://localhost/panel.html?kind=notes&from=main"}},
    {Caller::QuickPrompt, {"quick-prompt", "quick-prompt", "talvio://localhost/quick_prompt.html"}},
    {Caller::TopBar, {"browser-bar", "browser", "talvio://localhost/chrome_bar.html"}},
    {Caller::TopBar, {"tool-chat-bar", "tool-chat", "talvio://localhost/chrome_bar.html"}},
};

const char* kWindowOperations[] = {"minimize", "toggle_maximize", "close", "start_dragging", "is_maximized"};

TEST(PageContract, TheCheckedInFilesAreWhatTheProgramDefinesNow) {
  for (const auto& file : page_contract_files()) {
    EXPECT_EQ(read_source_file(file.path), file.text)
        << file.path << " is out of date: run talvio_page_contract <source dir> from the build folder";
  }
}

TEST(PageContract, EachPagesCallsAreExactlyWhatThePermissionTableAllowsIt) {
  const auto calls = nlohmann::json::parse(allowed_calls_json());
  const PermissionTable table = default_permission_table();
  for (const auto& place : kPlaces) {
    const auto& mine = calls.at(std::string(caller_name(place.caller)));
    const auto commands = mine.at("commands").get<std::set<std::string>>();
    const auto operations = mine.at("windowOperations").get<std::set<std::string>>();
    for (const auto& name : command_names()) {
      EXPECT_EQ(table.check(name, place.site), commands.count(name) ? Decision::Allowed : Decision::Refused)
          << name << " from " << place.site.view_label;
    }
    for (const char* op : kWindowOperations) {
      EXPECT_EQ(table.check(std::string(kWindowOperationPrefix) + op, place.site),
                operations.count(op) ? Decision::Allowed : Decision::Refused)
          << op << " from " << place.site.view_label;
    }
  }
}

TEST(PageContract, EveryCommandNamesItsCallersOnce) {
  for (const auto& command : program_commands()) {
    EXPECT_FALSE(command.callers.empty()) << command.name << " names no page that may call it";
    std::set<Caller> distinct(command.callers.begin(), command.callers.end());
    EXPECT_EQ(distinct.size(), command.callers.size()) << command.name;
  }
}

TEST(PageContract, TextsReachThePagesThroughTheSerialiser) {
  const std::string module = native_texts_module();
  EXPECT_NE(module.find("export const STATE_CHANGED_REFUSAL = \"store_write refused: the state file changed since "
                        "it was read\";"),
            std::string::npos);
  EXPECT_NE(module.find("export const TOO_MANY_TABS = \"Too many tabs open in this window.\";"), std::string::npos);
}

}  // namespace
}  // namespace talvio::shell
