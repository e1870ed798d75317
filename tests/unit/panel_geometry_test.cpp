// The panel's size and position arithmetic, as a table of named cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel/panel_geometry.h"

namespace talvio::panel {
namespace {

using platform::Rect;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t kUMax = std::numeric_limits<std::uint32_t>::max();
const Rect kScreen{0, 0, 1920, 1080};

struct Case {
  const char* name;
  Kind kind;
  Anchor anchor;
  double scale;
  Rect client;
  std::optional<Rect> monitor;
  Placement expected;
};

const Case kCases[] = {
    // 380 × 580 under the top right: 6 px in, 52 px down.
    {"notes at scale 1", Kind::Notes, Anchor::Top, 1.0, {100, 50, 1200, 800}, kScreen, {380, 580, 914, 102}},
    // 570 × 870, 9 px in, 78 px down.
    {"notes at scale 1.5", Kind::Notes, Anchor::Top, 1.5, {150, 75, 1800, 1200}, Rect{0, 0, 2880, 1620},
     {570, 870, 1371, 153}},
    {"currency is shorter", Kind::Fx, Anchor::Top, 1.0, {100, 50, 1200, 800}, kScreen, {380, 440, 914, 102}},
    {"window list is shortest", Kind::Windows, Anchor::Top, 1.0, {100, 50, 1200, 800}, kScreen,
     {380, 360, 914, 102}},
    // Bottom: 44 px plus the panel's height above the bottom edge: 50 + 800 − 484.
    {"bottom anchor", Kind::Fx, Anchor::Bottom, 1.0, {100, 50, 1200, 800}, kScreen, {380, 440, 914, 366}},
    // 360 × 1.5 = 540; trunc(44 × 1.5) = 66: 75 + 1200 − 606.
    {"bottom anchor at scale 1.5", Kind::Windows, Anchor::Bottom, 1.5, {150, 75, 1800, 1200},
     Rect{0, 0, 2880, 1620}, {570, 540, 1371, 669}},
    // 427.5 and 652.5 round up; 58.5, 6.75 and 49.5 truncate down.
    {"halves round away from zero, offsets truncate", Kind::Notes, Anchor::Top, 1.125, {0, 0, 2000, 1500},
     Rect{0, 0, 4000, 3000}, {428, 653, 1566, 58}},
    {"offsets truncate at the bottom too", Kind::Notes, Anchor::Bottom, 1.125, {0, 0, 2000, 1500},
     Rect{0, 0, 4000, 3000}, {428, 653, 1566, 798}},
    {"caller off the top left is pulled in", Kind::Notes, Anchor::Top, 1.0, {-900, -300, 1200, 800}, kScreen,
     {380, 580, 0, 0}},
    {"caller off the bottom right is pulled in", Kind::Notes, Anchor::Top, 1.0, {1500, 900, 1200, 800}, kScreen,
     {380, 580, 1540, 500}},
    {"second monitor to the left", Kind::Notes, Anchor::Top, 1.0, {-1700, 0, 1200, 800},
     Rect{-1920, 0, 1920, 1080}, {380, 580, -886, 52}},
    {"panel larger than the monitor: left and top edges win", Kind::Notes, Anchor::Top, 1.0, {0, 0, 300, 400},
     Rect{1920, 0, 300, 400}, {380, 580, 1920, 0}},
    // Without a monitor the caller's own rectangle is the bound.
    {"no monitor: the caller bounds it", Kind::Notes, Anchor::Top, 1.0, {100, 50, 300, 400}, std::nullopt,
     {380, 580, 100, 50}},
    {"no monitor, roomy caller", Kind::Fx, Anchor::Top, 1.0, {100, 50, 1200, 800}, std::nullopt,
     {380, 440, 914, 102}},
    // Sums saturate at the 32-bit edge instead of wrapping round.
    {"sums saturate at the top of the range", Kind::Notes, Anchor::Top, 1.0, {kMax - 10, kMax - 10, 1000, 1000},
     std::nullopt, {380, 580, kMax, kMax}},
    {"sums saturate at the bottom of the range", Kind::Notes, Anchor::Bottom, 1.0, {kMin, kMin, 100, 100},
     std::nullopt, {380, 580, kMin, kMin}},
    {"absurd scale clamps the size", Kind::Notes, Anchor::Top, 1e7, {0, 0, 100, 100}, kScreen,
     {3'800'000'000u, kUMax, 0, 0}},
    {"scale that is not a number counts as zero", Kind::Notes, Anchor::Top, std::nan(""), {100, 50, 1200, 800},
     kScreen, {0, 0, 1300, 50}},
};

TEST(PanelGeometry, PlacesThePanel) {
  for (const Case& c : kCases) {
    Placement got = place_panel(c.kind, c.anchor, c.scale, c.client, c.monitor);
    EXPECT_EQ(got.width, c.expected.width) << c.name;
    EXPECT_EQ(got.height, c.expected.height) << c.name;
    EXPECT_EQ(got.x, c.expected.x) << c.name;
    EXPECT_EQ(got.y, c.expected.y) << c.name;
  }
}

TEST(PanelGeometry, RoundingAndTruncationHelpers) {
  struct Round { double in; std::uint32_t out; } rounds[] = {
      {2.5, 3}, {2.4999, 2}, {0.5, 1}, {-0.5, 0}, {-7, 0}, {4294967294.5, kUMax}, {1e12, kUMax},
      {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), kUMax},
  };
  for (const auto& r : rounds) EXPECT_EQ(round_to_u32(r.in), r.out) << r.in;
  struct Trunc { double in; std::int32_t out; } truncs[] = {
      {7.9, 7}, {-7.9, -7}, {-0.2, 0}, {3e9, kMax}, {-3e9, kMin}, {std::nan(""), 0},
      {-std::numeric_limits<double>::infinity(), kMin},
  };
  for (const auto& t : truncs) EXPECT_EQ(trunc_to_i32(t.in), t.out) << t.in;
}

TEST(PanelGeometry, KindsAndAnchorsAreExactLowerCaseWords) {
  EXPECT_EQ(parse_kind("notes"), Kind::Notes);
  EXPECT_EQ(parse_kind("fx"), Kind::Fx);
  EXPECT_EQ(parse_kind("windows"), Kind::Windows);
  for (const char* text : {"Notes", "FX", "notes ", "", "note", "windows\n"}) {
    EXPECT_FALSE(parse_kind(text)) << text;
  }
  EXPECT_EQ(parse_anchor("top"), Anchor::Top);
  EXPECT_EQ(parse_anchor("bottom"), Anchor::Bottom);
  for (const char* text : {"left", "Top", "", " bottom"}) EXPECT_FALSE(parse_anchor(text)) << text;
  for (Kind kind : {Kind::Notes, Kind::Fx, Kind::Windows}) EXPECT_EQ(parse_kind(kind_name(kind)), kind);
}

}  // namespace
}  // namespace talvio::panel
