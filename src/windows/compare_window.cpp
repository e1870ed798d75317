#include "windows/compare_window.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/tab_commands.h"
#include "chrome/tab_sleep.h"
#include "url/validate.h"
#include "windows/composer_fill.h"
#include "windows/prompt_address.h"

namespace talvio::windows {
namespace {

std::string joined_names(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::string window_title(const std::vector<std::string>& names) {
  return std::string(kToolTitlePrefix) + compare_title(names);
}

std::vector<std::string> pane_names(chrome::ChromeState& state, const std::string& window_label) {
  std::vector<std::string> names;
  for (const auto& pane : chrome::panes_of(state, window_label)) names.push_back(pane.tool_name);
  return names;
}

// The window list shows the title: it follows the panes.
void retitle(chrome::Chrome& chrome, const std::string& window_label) {
  auto names = pane_names(chrome.state, window_label);
  if (names.empty() || !chrome.windows.window_exists(window_label)) return;
  (void)chrome.windows.set_title(window_label, window_title(names));
  chrome::window_list_changed(chrome);
}

// The panes that can be shown, in order, with what was left out and why.
std::vector<chrome::ComparePane> panes_of(const std::filesystem::path& app_data_dir, const CompareRequest& request,
                                          std::vector<double>& shares, std::vector<std::string>& left_out) {
  std::vector<chrome::ComparePane> panes;
  left_out = request.left_out;
  std::set<std::string> seen;
  std::vector<std::string> too_many;
  for (std::size_t i = 0; i < request.tools.size(); ++i) {
    const auto& tool = request.tools[i].tool;
    const std::string name = tool.name.empty() ? tool.id : tool.name;
    if (auto status = check_tool_id(tool.id); !status) {
      left_out.push_back(name + ": " + status.error());
      continue;
    }
    if (!seen.insert(tool.id).second) continue;  // shown once is enough
    auto checked = url::validate_web_url_text(tool.url);
    if (!checked) {
      left_out.push_back(name + ": " + checked.error());
      continue;
    }
    if (panes.size() == chrome::compare::kMaxPanes) {
      too_many.push_back(name);
      continue;
    }
    panes.push_back({"", tool.id, name, *checked, tool_profile_folder(app_data_dir, tool.id),
                     request.tools[i].prompt_address, ""});
    if (i < request.widths.size()) shares.push_back(request.widths[i]);
  }
  if (!too_many.empty()) left_out.push_back("Only four tools fit side by side: " + joined_names(too_many) + " left out.");
  // A share per pane, or none: shares of tools left out cannot be told apart.
  if (shares.size() != panes.size() || request.widths.size() != request.tools.size()) shares.clear();
  return panes;
}

std::string outcome_text(platform::WindowSystem& windows, const Result<FillOutcome>& outcome,
                         const std::string& prompt) {
  if (outcome && outcome.value() == FillOutcome::Sent) return kOutcomeSent;
  if (outcome && outcome.value() == FillOutcome::Filled) return kOutcomeFilled;
  if (outcome && outcome.value() == FillOutcome::SignIn) return kOutcomeSignIn;
  // Nowhere to type, or the page could not be reached: the person pastes it.
  (void)windows.set_clipboard_text(prompt);
  return kOutcomeClipboard;
}

// The tool's own address form takes the prompt and starts the chat.
bool sent_by_address(chrome::Chrome& chrome, const std::string& window_label, const std::string& tab,
                     const std::string& prompt) {
  auto pane = chrome::pane_of(chrome.state, window_label, tab);
  if (!pane || pane->prompt_address.empty()) return false;
  auto address = expand_prompt_address(pane->prompt_address, prompt);
  if (!address) return false;  // too long for an address: the composer takes it
  if (chrome::tab_asleep(chrome.state, window_label, tab)) {
    chrome::wake_tab(chrome, window_label, tab, chrome::WakeBy::Navigation);
  }
  return chrome.windows.navigate(tab, platform::PageAddress::web(*address)).ok();
}

void fill_pane(chrome::Chrome& chrome, const std::string& window_label, const std::string& tab,
               const std::string& prompt, bool send_at_once) {
  if (sent_by_address(chrome, window_label, tab, prompt)) {
    chrome::set_pane_outcome(chrome, window_label, tab, kOutcomeSent);
    return;
  }
  if (chrome::tab_asleep(chrome.state, window_label, tab)) chrome::wake_tab(chrome, window_label, tab);
  auto outcome = fill_composer(chrome.windows, {tab, prompt, send_at_once});
  if (!outcome) std::fprintf(stderr, "talvio: prompt not put in %s: %s\n", tab.c_str(), outcome.error().c_str());
  chrome::set_pane_outcome(chrome, window_label, tab, outcome_text(chrome.windows, outcome, prompt));
}

}  // namespace

Status send_to_panes(chrome::Chrome& chrome, const std::string& window_label, const std::string& prompt,
                     bool send_at_once) {
  if (prompt.empty()) return fail("The prompt is empty.");
  const auto panes = chrome::panes_of(chrome.state, window_label);
  if (panes.empty()) return fail(chrome::kNotChromeWindow);
  for (const auto& pane : panes) {
    const std::string tab = pane.tab;
    chrome::set_pane_outcome(chrome, window_label, tab, "");
    // Side by side: a slow page holds up only its own pane.
    chrome.state.start_thread([chrome, window_label, tab, prompt, send_at_once]() mutable {
      fill_pane(chrome, window_label, tab, prompt, send_at_once);
    });
  }
  return {};
}

std::string compare_title(const std::vector<std::string>& tool_names) {
  return std::string(kCompareTitlePrefix) + joined_names(tool_names);
}

Result<CompareOpened> open_compare_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                                          const CompareRequest& request,
                                          const std::function<bool(const std::string&)>& tool_window_open) {
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  if (chrome.windows.window_exists(kCompareLabel)) {
    chrome::bring_to_front(chrome.windows, kCompareLabel);
    return fail("A compare window is open already: close it to compare other tools.");
  }
  chrome::CompareSetup setup;
  auto panes = panes_of(app_data_dir, request, setup.shares, setup.left_out);
  if (panes.size() < chrome::compare::kMinPanes) {
    std::string why = "Choose two to four tools to compare.";
    for (const auto& note : setup.left_out) why += " " + note;
    return fail(why);
  }
  // Widths dropped with a tool left out need no word of their own.
  const bool wrong_count = !request.widths.empty() && request.widths.size() != request.tools.size();
  auto checked = chrome::compare::checked_shares(setup.shares, panes.size());
  if (wrong_count || (!setup.shares.empty() && checked.fixed)) {
    setup.left_out.push_back("The stored widths did not add up: the panes share the width equally.");
  }
  setup.shares = checked.values;
  std::vector<std::string> names;
  for (const auto& pane : panes) {
    names.push_back(pane.tool_name);
    // Both show the tool in one profile, signed in alike.
    if (tool_window_open && tool_window_open(std::string(kToolLabelPrefix) + pane.tool_id)) {
      setup.left_out.push_back(pane.tool_name + " is also open in its own window.");
    }
  }
  setup.panes = std::move(panes);
  chrome.state.set_pane_popup_window([chrome, app_data_dir](const chrome::ComparePane& pane) mutable -> std::string {
    if (!open_tool_window(chrome, app_data_dir, {pane.tool_id, pane.tool_name, pane.tool_url})) return "";
    return std::string(kToolLabelPrefix) + pane.tool_id;
  });
  CompareOpened opened{setup.left_out};
  if (auto status = chrome::chrome_open_compare_window(chrome, kCompareLabel, window_title(names), std::move(setup));
      !status) {
    return fail(status.error());
  }
  // A pane that failed to open is not in the title.
  retitle(chrome, kCompareLabel);
  return opened;
}

Status close_pane(chrome::Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  if (!chrome::take_pane(chrome.state, window_label, tab_label)) return fail(chrome::kNoSuchTab);
  if (auto status = chrome::chrome_tab_close(chrome, window_label, tab_label); !status) return status;
  retitle(chrome, window_label);
  return {};
}

Status pane_to_own_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                          const std::string& window_label, const std::string& tab_label) {
  auto committed = chrome.windows.committed_uri(tab_label);
  auto pane = chrome::take_pane(chrome.state, window_label, tab_label);
  if (!pane) return fail(chrome::kNoSuchTab);
  // The page the pane shows, when it is one a tool window may open.
  std::string address = pane->tool_url;
  if (committed && url::validate_web_url_text(*committed)) address = *committed;
  (void)chrome::chrome_tab_close(chrome, window_label, tab_label);
  retitle(chrome, window_label);
  return open_tool_window(chrome, app_data_dir, {pane->tool_id, pane->tool_name, address});
}

}  // namespace talvio::windows
