#include "platform/text_scale.h"

#include <cmath>

namespace talvio::platform {

namespace {
constexpr double kNormalDpi = 96;
}  // namespace

double text_scale_from_resolution(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) return 1;
  return dpi / kNormalDpi;
}

double usable_text_scale(double text_scale) {
  return std::isfinite(text_scale) && text_scale > 0 ? text_scale : 1;
}

int scaled_length(int page_pixels, double text_scale) {
  return static_cast<int>(std::lround(page_pixels * usable_text_scale(text_scale)));
}

}  // namespace talvio::platform
