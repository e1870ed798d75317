// Where the panes of a compare window go: side by side below the bar and
// their headers, with a divider between two panes, none narrower than a
// phone-sized minimum. A window too narrow for that zooms every pane out
// instead, so each page still lays itself out for at least the minimum.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvio::chrome::compare {

inline constexpr int kMinPaneWidth = 360;  // logical pixels at 100 %
inline constexpr int kDividerWidth = 6;
inline constexpr int kHeaderHeight = 30;   // each pane's header, below the top bar
inline constexpr std::size_t kMinPanes = 2;  // to open one; closing may leave one
inline constexpr std::size_t kMaxPanes = 4;
inline constexpr double kSharesTolerance = 0.01;

struct PaneBox {
  int x = 0;
  int width = 0;
  bool operator==(const PaneBox&) const = default;
};

struct PaneLayout {
  std::vector<PaneBox> panes;
  double zoom = 1;  // applied to every pane
};

// Each pane's share of the width the panes have, summing to 1. Shares that
// are not one positive finite number per pane, or do not add up to 1 within
// kSharesTolerance, give equal shares and `fixed` is set.
struct Shares {
  std::vector<double> values;
  bool fixed = false;
};
Shares checked_shares(const std::vector<double>& stored, std::size_t pane_count);

// The panes for a window `window_width` wide. Shares are followed as far as
// every pane keeps the minimum; when the window cannot give every pane the
// minimum, the panes share it equally and zoom out until each page is at
// least kMinPaneWidth CSS pixels wide.
PaneLayout lay_out_panes(int window_width, const std::vector<double>& shares);

// The shares after the divider right of pane `divider` was dragged by `dx`
// logical pixels, kept inside the minimum of both panes it separates.
std::vector<double> shares_after_drag(int window_width, const std::vector<double>& shares, std::size_t divider,
                                      int dx);

}  // namespace talvio::chrome::compare
