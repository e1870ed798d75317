// Where the panel goes and how big it is, in physical pixels. Pure arithmetic
// so that every rounding and clamping rule can be checked without windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window_system.h"

namespace talvio::panel {

enum class Kind { Notes, Fx, Windows };
enum class Anchor { Top, Bottom };

std::optional<Kind> parse_kind(std::string_view text);
std::optional<Anchor> parse_anchor(std::string_view text);
std::string_view kind_name(Kind kind);

// The panel's size for a kind, in logical pixels.
platform::Size logical_size(Kind kind);
// Its window's size at a desktop text scaling factor: the engine draws the
// page larger by it, so the window grows by it to hold the same page.
platform::Size window_size(Kind kind, double text_scale);

struct Placement {
  std::uint32_t width = 0;   // physical
  std::uint32_t height = 0;  // physical
  std::int32_t x = 0;        // physical screen position of the top left corner
  std::int32_t y = 0;
  bool operator==(const Placement&) const = default;
};

// Where the panel of `kind` goes for a caller whose client area is `client`
// at `scale`, on `monitor` (the caller's own rectangle when there is none).
Placement place_panel(Kind kind, Anchor anchor, double scale, platform::Rect client,
                      std::optional<platform::Rect> monitor);

// Helpers of the arithmetic, exposed for their own tests.
// Rounds halves away from zero and clamps to 0 … 2^32 − 1; NaN gives 0.
std::uint32_t round_to_u32(double value);
// Truncates toward zero and clamps to the signed 32-bit range; NaN gives 0.
std::int32_t trunc_to_i32(double value);

}  // namespace talvio::panel
