// The compare window's pane layout: widths, minimums, zoom and drags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "chrome/compare_layout.h"

namespace talvio::chrome::compare {
namespace {

struct LayoutCase {
  const char* name;
  int window_width;
  std::vector<double> shares;
  std::vector<int> widths;  // expected, in logical pixels
  double zoom;
};

const LayoutCase kLayouts[] = {
    {"two equal panes", 1200, {0.5, 0.5}, {597, 597}, 1},
    {"three panes follow their shares", 1506, {0.5, 0.25, 0.25}, {747, 373, 374}, 1},
    {"shares below the minimum are raised to it", 1206, {0.5, 0.25, 0.25}, {474, 360, 360}, 1},
    {"a small share is raised to the minimum", 1600, {0.9, 0.1}, {1234, 360}, 1},
    {"four panes exactly at the minimum", 4 * 360 + 18, {0.25, 0.25, 0.25, 0.25}, {360, 360, 360, 360}, 1},
    {"four panes in 1000 pixels zoom out", 1000, {0.25, 0.25, 0.25, 0.25}, {246, 245, 246, 245}, 0.680},
    {"too narrow: shares give way to equal widths", 900, {0.7, 0.1, 0.2}, {296, 296, 296}, 0.822},
    {"shares that do not add up are made equal", 1206, {0.9, 0.9, 0.9}, {398, 398, 398}, 1},
    {"one pane left takes the window", 800, {1}, {800}, 1},
};

TEST(CompareLayout, WidthsAndZoomFollowTheTable) {
  for (const auto& row : kLayouts) {
    SCOPED_TRACE(row.name);
    const auto layout = lay_out_panes(row.window_width, row.shares);
    ASSERT_EQ(layout.panes.size(), row.shares.size());
    std::vector<int> widths;
    for (const auto& box : layout.panes) widths.push_back(box.width);
    // Every case: panes and dividers fill the window exactly, in order.
    int x = 0;
    for (const auto& box : layout.panes) {
      EXPECT_EQ(box.x, x);
      x += box.width + kDividerWidth;
    }
    EXPECT_EQ(x - kDividerWidth, row.window_width);
    EXPECT_NEAR(layout.zoom, row.zoom, 0.0005);
    for (const auto& box : layout.panes) EXPECT_GE(box.width / layout.zoom, kMinPaneWidth - 1e-9);
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], row.widths[i], 1) << "pane " << i;
  }
}

struct SharesCase {
  const char* name;
  std::vector<double> stored;
  std::size_t panes;
  bool fixed;
};

const SharesCase kShares[] = {
    {"good shares", {0.3, 0.7}, 2, false},
    {"close enough to one", {0.333, 0.333, 0.333}, 3, false},
    {"too few", {1}, 2, true},
    {"too many", {0.25, 0.25, 0.25, 0.25}, 3, true},
    {"sum far above one", {0.6, 0.6}, 2, true},
    {"a zero share", {0, 1}, 2, true},
    {"a negative share", {-0.5, 1.5}, 2, true},
    {"not a number", {std::numeric_limits<double>::quiet_NaN(), 0.5}, 2, true},
    {"infinite", {std::numeric_limits<double>::infinity(), 0.5}, 2, true},
    {"none stored", {}, 3, true},
};

TEST(CompareLayout, StoredSharesAreCheckedAndNormalised) {
  for (const auto& row : kShares) {
    SCOPED_TRACE(row.name);
    const auto shares = checked_shares(row.stored, row.panes);
    EXPECT_EQ(shares.fixed, row.fixed);
    ASSERT_EQ(shares.values.size(), row.panes);
    EXPECT_NEAR(std::accumulate(shares.values.begin(), shares.values.end(), 0.0), 1.0, 1e-9);
    if (row.fixed) {
      for (double share : shares.values) EXPECT_DOUBLE_EQ(share, 1.0 / static_cast<double>(row.panes));
    } else {
      for (std::size_t i = 0; i < row.panes; ++i) EXPECT_NEAR(shares.values[i], row.stored[i], 0.01);
    }
  }
}

struct DragCase {
  const char* name;
  int window_width;
  std::vector<double> shares;
  std::size_t divider;
  int dx;
  std::vector<int> widths;
};

const DragCase kDrags[] = {
    {"right by 100", 1500, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 0, 100, {596, 396, 496}},
    {"stops at the right pane's minimum", 1500, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 0, 300, {632, 360, 496}},
    {"stops at the left pane's minimum", 1500, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1, -300, {496, 360, 632}},
    {"a divider that is not there changes nothing", 1500, {1.0 / 3, 1.0 / 3, 1.0 / 3}, 2, 50, {496, 496, 496}},
};

TEST(CompareLayout, DraggingADividerMovesOnlyItsTwoPanes) {
  for (const auto& row : kDrags) {
    SCOPED_TRACE(row.name);
    const auto shares = shares_after_drag(row.window_width, row.shares, row.divider, row.dx);
    const auto layout = lay_out_panes(row.window_width, shares);
    ASSERT_EQ(layout.panes.size(), row.widths.size());
    for (std::size_t i = 0; i < row.widths.size(); ++i) EXPECT_NEAR(layout.panes[i].width, row.widths[i], 1) << i;
  }
}

}  // namespace
}  // namespace talvio::chrome::compare
