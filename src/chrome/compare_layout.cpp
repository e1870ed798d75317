#include "chrome/compare_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace talvio::chrome::compare {
namespace {

std::vector<double> equal_shares(std::size_t count) {
  return std::vector<double>(count, count == 0 ? 0.0 : 1.0 / static_cast<double>(count));
}

int pane_room(int window_width, std::size_t count) {
  if (count == 0) return 0;
  return std::max(window_width - kDividerWidth * static_cast<int>(count - 1), 0);
}

// Widths in pixels that follow the shares, each at least `floor_width`:
// panes that would fall short get the minimum, the rest share what is left.
std::vector<double> widths_with_floor(double room, const std::vector<double>& shares, double floor_width) {
  std::vector<double> widths(shares.size(), 0);
  std::vector<bool> pinned(shares.size(), false);
  for (std::size_t round = 0; round <= shares.size(); ++round) {
    double free_room = room;
    double free_share = 0;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      if (pinned[i]) free_room -= floor_width;
      else free_share += shares[i];
    }
    bool pinned_more = false;
    for (std::size_t i = 0; i < shares.size(); ++i) {
      if (pinned[i]) continue;
      widths[i] = free_share > 0 ? free_room * shares[i] / free_share : floor_width;
      if (widths[i] < floor_width) pinned[i] = pinned_more = true;
    }
    if (!pinned_more) break;
  }
  for (std::size_t i = 0; i < shares.size(); ++i) {
    if (pinned[i]) widths[i] = floor_width;
  }
  return widths;
}

// Rounds widths to whole pixels that add up to `room` exactly.
std::vector<PaneBox> boxes_of(const std::vector<double>& widths, int room) {
  std::vector<PaneBox> boxes;
  double edge = 0;
  int left = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    edge += widths[i];
    const int right = i + 1 == widths.size() ? room : static_cast<int>(std::lround(edge));
    boxes.push_back({left + static_cast<int>(i) * kDividerWidth, std::max(right - left, 1)});
    left = right;
  }
  return boxes;
}

}  // namespace

Shares checked_shares(const std::vector<double>& stored, std::size_t pane_count) {
  if (pane_count == 0) return {{}, !stored.empty()};
  bool good = stored.size() == pane_count;
  double sum = 0;
  for (double share : stored) {
    if (!std::isfinite(share) || share <= 0) good = false;
    else sum += share;
  }
  if (!good || std::fabs(sum - 1) > kSharesTolerance) return {equal_shares(pane_count), true};
  std::vector<double> values;
  for (double share : stored) values.push_back(share / sum);
  return {values, false};
}

PaneLayout lay_out_panes(int window_width, const std::vector<double>& shares) {
  const std::size_t count = shares.size();
  PaneLayout layout;
  if (count == 0) return layout;
  const int room = pane_room(window_width, count);
  const double needed = static_cast<double>(kMinPaneWidth) * static_cast<double>(count);
  if (room >= needed) {
    layout.panes = boxes_of(widths_with_floor(room, checked_shares(shares, count).values, kMinPaneWidth), room);
    return layout;
  }
  layout.panes = boxes_of(widths_with_floor(room, equal_shares(count), 0), room);
  int narrowest = room;
  for (const auto& box : layout.panes) narrowest = std::min(narrowest, box.width);
  // Rounded down, so that width / zoom never falls below the minimum.
  layout.zoom = std::floor(static_cast<double>(narrowest) / kMinPaneWidth * 1000) / 1000;
  return layout;
}

std::vector<double> shares_after_drag(int window_width, const std::vector<double>& shares, std::size_t divider,
                                      int dx) {
  const auto layout = lay_out_panes(window_width, shares);
  if (divider + 1 >= layout.panes.size() || layout.zoom < 1) return checked_shares(shares, shares.size()).values;
  const int room = pane_room(window_width, shares.size());
  std::vector<double> widths;
  for (const auto& box : layout.panes) widths.push_back(box.width);
  const double pair = widths[divider] + widths[divider + 1];
  const double left = std::clamp(widths[divider] + dx, static_cast<double>(kMinPaneWidth), pair - kMinPaneWidth);
  widths[divider] = left;
  widths[divider + 1] = pair - left;
  std::vector<double> out;
  for (double width : widths) out.push_back(width / room);
  return out;
}

}  // namespace talvio::chrome::compare
