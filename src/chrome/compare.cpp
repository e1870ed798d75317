#include "chrome/compare.h"

#include <algorithm>
#include <cmath>

#include "chrome/chrome.h"
#include "chrome/tab_sleep.h"
#include "url/url.h"

namespace talvio::chrome {
namespace {

using compare::PaneLayout;

// Window w's compare setup among the locked entries; null for any other window.
CompareSetup* setup_in(WindowEntries& entries, const std::string& window_label) {
  auto it = entries.find(window_label);
  return it == entries.end() || !it->second.compare ? nullptr : &*it->second.compare;
}

struct PaneNow {
  std::string tab;
  bool asleep = false;
};

struct CompareNow {
  std::vector<PaneNow> panes;
  std::vector<double> shares;
  FullScreen full_screen = FullScreen::None;
  std::string full_screen_tab;
};

std::optional<CompareNow> compare_now(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return std::nullopt;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end() || !it->second.compare) return std::nullopt;
  const WindowEntry& entry = it->second;
  CompareNow now{{}, entry.compare->shares, entry.full_screen, entry.full_screen_tab};
  for (const auto& pane : entry.compare->panes) {
    auto tab = std::find_if(entry.tabs.begin(), entry.tabs.end(), [&](const TabRecord& t) { return t.label == pane.tab; });
    if (tab != entry.tabs.end()) now.panes.push_back({pane.tab, tab->asleep});
  }
  return now;
}

// The bar's row grows with the desktop's text size; the headers sit below it.
int panes_top(platform::WindowSystem& windows) { return bar_height(windows) + compare::kHeaderHeight; }

// Keeps where the panes went; true when that changed.
bool keep_laid_out(ChromeState& state, const std::string& window_label, const PaneLayout& layout) {
  auto entries = state.entries().lock();
  CompareSetup* setup = entries ? setup_in(**entries, window_label) : nullptr;
  if (!setup) return false;
  auto& kept = setup->laid_out;
  const bool changed = kept.panes != layout.panes || std::fabs(kept.zoom - layout.zoom) > 0.0005;
  kept = layout;
  return changed;
}

void show_pane(platform::WindowSystem& windows, const std::string& tab, platform::Rect bounds, bool shown,
               double zoom) {
  if (!windows.web_view_exists(tab)) return;
  (void)windows.set_web_view_bounds(tab, bounds);
  (void)(shown ? windows.show_web_view(tab) : windows.hide_web_view(tab));
  auto current = windows.zoom(tab);
  if (current && std::fabs(*current - zoom) > 0.0005) (void)windows.set_zoom(tab, zoom);
}

std::string origin_of(platform::WindowSystem& windows, const std::string& tab) {
  auto uri = windows.committed_uri(tab);
  if (!uri) return "";
  auto parsed = url::parse(*uri);
  if (!parsed) return "";
  const std::string origin = url::api::origin(parsed.url());
  return origin == "null" ? "" : origin;
}

// Shares without the pane at `index`, made to add up again.
std::vector<double> shares_without(const std::vector<double>& shares, std::size_t index) {
  std::vector<double> left;
  double sum = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    if (i == index) continue;
    left.push_back(shares[i]);
    sum += shares[i];
  }
  for (auto& share : left) share = sum > 0 ? share / sum : 1.0 / static_cast<double>(left.size());
  return left;
}

}  // namespace

bool is_compare_window(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return false;
  auto it = (*entries)->find(window_label);
  return it != (*entries)->end() && it->second.compare.has_value();
}

Status chrome_open_compare_window(Chrome& chrome, const std::string& window_label, const std::string& title,
                                  CompareSetup setup) {
  if (setup.panes.empty()) return fail("No tool to compare.");
  auto panes = setup.panes;
  setup.panes.clear();
  setup.shares = compare::checked_shares(setup.shares, panes.size()).values;
  const std::vector<double> asked_shares = setup.shares;
  WindowEntry entry;
  entry.compare = std::move(setup);
  return chrome_open_window_with(chrome, window_label, title, std::move(entry), [&]() -> Status {
    std::vector<double> shares;
    for (std::size_t i = 0; i < panes.size(); ++i) {
      auto tab = chrome_add_pane_tab(chrome, window_label, panes[i].tool_url, panes[i].profile_folder);
      auto entries = chrome.state.entries().lock();
      if (!entries) return fail(kPoisoned);
      auto& kept = (**entries)[window_label].compare.value();
      if (!tab) {
        kept.left_out.push_back(panes[i].tool_name + " could not open: " + tab.error());
        continue;
      }
      panes[i].tab = *tab;
      kept.panes.push_back(panes[i]);
      shares.push_back(asked_shares[i]);
      kept.shares = compare::checked_shares(shares, shares.size()).values;
      // The first pane has the keyboard to begin with.
      if (kept.panes.size() == 1) (**entries)[window_label].active = *tab;
    }
    if (shares.empty()) return fail("No tool could open.");
    return {};
  });
}

void lay_out_compare(Chrome& chrome, const std::string& window_label, platform::Size size) {
  auto now = compare_now(chrome.state, window_label);
  if (!now) return;
  auto& windows = chrome.windows;
  std::vector<double> shares;
  for (std::size_t i = 0; i < now->panes.size() && i < now->shares.size(); ++i) shares.push_back(now->shares[i]);
  const PaneLayout layout = compare::lay_out_panes(size.width, compare::checked_shares(shares, now->panes.size()).values);
  const bool page_full_screen = now->full_screen == FullScreen::Page;
  const std::string bar = window_label + "-bar";
  if (windows.web_view_exists(bar)) {
    (void)windows.set_web_view_bounds(bar, {0, 0, size.width, size.height});
    (void)(page_full_screen ? windows.hide_web_view(bar) : windows.show_web_view(bar));
  }
  const int top = now->full_screen == FullScreen::None ? panes_top(windows) : 0;
  for (std::size_t i = 0; i < now->panes.size(); ++i) {
    const auto& pane = now->panes[i];
    if (page_full_screen) {
      show_pane(windows, pane.tab, {0, 0, size.width, size.height}, pane.tab == now->full_screen_tab, layout.zoom);
      continue;
    }
    const auto& box = layout.panes[i];
    // A sleeping pane's view gives way to the bar's placeholder beneath it.
    show_pane(windows, pane.tab, {box.x, top, box.width, std::max(size.height - top, 1)}, !pane.asleep, layout.zoom);
  }
  if (keep_laid_out(chrome.state, window_label, layout)) notify_bar(chrome, window_label, "chrome-tabs");
}

Status focus_pane(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  if (!is_compare_window(chrome.state, window_label)) return fail(kNotChromeWindow);
  return chrome_activate_tab(chrome, window_label, tab_label);
}

Status drag_divider(Chrome& chrome, const std::string& window_label, std::size_t divider, int dx) {
  auto size = chrome.windows.inner_size(window_label);
  if (!size) return fail(kNoWindowSize);
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end() || !it->second.compare) return fail(kNotChromeWindow);
    auto& setup = *it->second.compare;
    if (divider + 1 >= setup.panes.size()) return fail("no such divider");
    setup.shares = compare::shares_after_drag(size->width, setup.shares, divider, dx);
  }
  chrome_layout(chrome, window_label);
  return {};
}

Result<OrderedJson> compare_panes(Chrome& chrome, const std::string& window_label) {
  CompareSetup setup;
  std::string active;
  std::vector<TabRecord> tabs;
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return fail(kNotChromeWindow);
    if (!it->second.compare) return OrderedJson(nullptr);
    setup = *it->second.compare;
    active = it->second.active;
    tabs = it->second.tabs;
  }
  auto size = chrome.windows.inner_size(window_label);
  OrderedJson panes = OrderedJson::array();
  for (std::size_t i = 0; i < setup.panes.size(); ++i) {
    const auto& pane = setup.panes[i];
    auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const TabRecord& t) { return t.label == pane.tab; });
    const bool asleep = tab != tabs.end() && tab->asleep;
    const char* activity = tab != tabs.end() ? activity_name(tab->activity.activity()) : "idle";
    const compare::PaneBox box = i < setup.laid_out.panes.size() ? setup.laid_out.panes[i] : compare::PaneBox{};
    panes.push_back({{"label", pane.tab},
                     {"toolId", pane.tool_id},
                     {"name", pane.tool_name},
                     {"origin", asleep ? "" : origin_of(chrome.windows, pane.tab)},
                     {"x", box.x},
                     {"width", box.width},
                     {"asleep", asleep},
                     {"activity", activity},
                     {"focused", pane.tab == active},
                     {"outcome", pane.outcome}});
  }
  return OrderedJson{{"panes", panes},
                     {"zoom", setup.laid_out.zoom},
                     {"windowWidth", size ? size->width : 0},
                     {"headerTop", bar_height(chrome.windows)},
                     {"headerHeight", compare::kHeaderHeight},
                     {"dividerWidth", compare::kDividerWidth},
                     {"leftOut", setup.left_out}};
}

std::optional<ComparePane> take_pane(ChromeState& state, const std::string& window_label,
                                     const std::string& tab_label) {
  auto entries = state.entries().lock();
  CompareSetup* found_setup = entries ? setup_in(**entries, window_label) : nullptr;
  if (!found_setup) return std::nullopt;
  auto& setup = *found_setup;
  auto found = std::find_if(setup.panes.begin(), setup.panes.end(),
                            [&](const ComparePane& pane) { return pane.tab == tab_label; });
  if (found == setup.panes.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(found - setup.panes.begin());
  ComparePane taken = std::move(*found);
  setup.panes.erase(found);
  setup.shares = shares_without(compare::checked_shares(setup.shares, setup.panes.size() + 1).values, index);
  return taken;
}

void set_pane_outcome(Chrome& chrome, const std::string& window_label, const std::string& tab_label,
                      const std::string& outcome) {
  {
    auto entries = chrome.state.entries().lock();
    CompareSetup* setup = entries ? setup_in(**entries, window_label) : nullptr;
    if (!setup) return;
    for (auto& pane : setup->panes) {
      if (pane.tab == tab_label) pane.outcome = outcome;
    }
  }
  notify_bar(chrome, window_label, "chrome-tabs");
}

std::optional<ComparePane> pane_of(ChromeState& state, const std::string& window_label, const std::string& tab_label) {
  for (auto& pane : panes_of(state, window_label)) {
    if (pane.tab == tab_label) return pane;
  }
  return std::nullopt;
}

std::vector<ComparePane> panes_of(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return {};
  const CompareSetup* setup = setup_in(**entries, window_label);
  return setup ? setup->panes : std::vector<ComparePane>{};
}

Result<nlohmann::json> compare_layout_of(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return fail(kPoisoned);
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end() || !it->second.compare) return fail(kNotChromeWindow);
  nlohmann::json tools = nlohmann::json::array();
  for (const auto& pane : it->second.compare->panes) tools.push_back(pane.tool_id);
  nlohmann::json widths = nlohmann::json::array();
  // Four decimals: a tenth of a pixel on the widest screens.
  for (double share : it->second.compare->shares) widths.push_back(std::round(share * 10000) / 10000);
  return nlohmann::json{{"tools", tools}, {"widths", widths}};
}

}  // namespace talvio::chrome
