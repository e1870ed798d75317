#include "platform/text_scale.h"

#include <algorithm>
#include <cmath>

namespace talvio::platform {

namespace {
constexpr double kNormalDpi = 96;
constexpr double kLeastZoom = 0.5;
constexpr double kMostZoom = 3;
}  // namespace

double text_scale_from_xft_dpi(int xft_dpi) {
  if (xft_dpi <= 0) return 1;
  return xft_dpi / 1024.0 / kNormalDpi;
}

double local_page_zoom(double text_scale) {
  if (!std::isfinite(text_scale) || text_scale <= 0) return 1;
  return std::round(std::clamp(text_scale, kLeastZoom, kMostZoom) * 100) / 100;
}

}  // namespace talvio::platform
