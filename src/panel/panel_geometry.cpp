#include "panel/panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text_scale.h"

namespace talvio::panel {
namespace {

constexpr int kPanelWidth = 380;
constexpr double kTopGap = 52;     // below the caller's top edge: its top bar plus a little air
constexpr double kBottomGap = 44;  // above the caller's bottom edge
constexpr double kRightInset = 6;  // right edge inside the caller's right edge

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp_i32(std::int64_t value) { return static_cast<std::int32_t>(std::clamp(value, kI32Min, kI32Max)); }

}  // namespace

std::optional<Kind> parse_kind(std::string_view text) {
  if (text == "notes") return Kind::Notes;
  if (text == "fx") return Kind::Fx;
  if (text == "windows") return Kind::Windows;
  return std::nullopt;
}

std::optional<Anchor> parse_anchor(std::string_view text) {
  if (text == "top") return Anchor::Top;
  if (text == "bottom") return Anchor::Bottom;
  return std::nullopt;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Notes: return "notes";
    case Kind::Fx: return "fx";
    case Kind::Windows: return "windows";
  }
  return "notes";
}

platform::Size logical_size(Kind kind) {
  switch (kind) {
    case Kind::Notes: return {kPanelWidth, 580};
    case Kind::Fx: return {kPanelWidth, 440};
    case Kind::Windows: return {kPanelWidth, 360};
  }
  return {kPanelWidth, 580};
}

platform::Size window_size(Kind kind, double text_scale) {
  const platform::Size page = logical_size(kind);
  return {platform::scaled_length(page.width, text_scale), platform::scaled_length(page.height, text_scale)};
}

std::uint32_t round_to_u32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  double rounded = std::round(value);  // halves away from zero
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(rounded);
}

std::int32_t trunc_to_i32(double value) {
  if (std::isnan(value)) return 0;
  double truncated = std::trunc(value);
  if (truncated <= static_cast<double>(kI32Min)) return static_cast<std::int32_t>(kI32Min);
  if (truncated >= static_cast<double>(kI32Max)) return static_cast<std::int32_t>(kI32Max);
  return static_cast<std::int32_t>(truncated);
}

Placement place_panel(Kind kind, Anchor anchor, double scale, platform::Rect client,
                      std::optional<platform::Rect> monitor) {
  platform::Size logical = logical_size(kind);
  Placement out;
  out.width = round_to_u32(logical.width * scale);
  out.height = round_to_u32(logical.height * scale);
  // Every sum below stays within 64 bits and is clamped back to 32.
  const std::int64_t w = out.width;
  const std::int64_t h = out.height;
  std::int64_t y = anchor == Anchor::Top
                       ? std::int64_t{client.y} + trunc_to_i32(kTopGap * scale)
                       : std::int64_t{client.y} + client.height - clamp_i32(trunc_to_i32(kBottomGap * scale) + h);
  std::int64_t x = std::int64_t{client.x} + client.width - clamp_i32(trunc_to_i32(kRightInset * scale) + w);
  x = clamp_i32(x);
  y = clamp_i32(y);

  platform::Rect area = monitor.value_or(client);
  // Pulled back inside the monitor; the left and top edges win when the
  // panel is larger than the monitor.
  x = std::max(std::min(x, std::int64_t{clamp_i32(std::int64_t{area.x} + area.width - w)}), std::int64_t{area.x});
  y = std::max(std::min(y, std::int64_t{clamp_i32(std::int64_t{area.y} + area.height - h)}), std::int64_t{area.y});
  out.x = clamp_i32(x);
  out.y = clamp_i32(y);
  return out;
}

}  // namespace talvio::panel
