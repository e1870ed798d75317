// The desktop's text size as the local pages follow it.
#include <gtest/gtest.h>

#include <limits>

#include "platform/text_scale.h"

namespace talvio::platform {
namespace {

TEST(TextScale, FromTheDesktopsFontResolution) {
  struct Case {
    const char* name;
    double dpi;
    double scale;
  };
  const Case cases[] = {
      {"unset", -1, 1},      {"zero", 0, 1},          {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
      {"96 dpi", 96, 1},     {"120 dpi", 120, 1.25},  {"144 dpi", 144, 1.5},
      {"72 dpi", 72, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(text_scale_from_resolution(c.dpi), c.scale);
  }
}

TEST(TextScale, PagePixelsAsWindowPixels) {
  struct Case {
    const char* name;
    int page_pixels;
    double scale;
    int window_pixels;
  };
  const Case cases[] = {
      {"normal", 44, 1, 44},       {"150 %", 44, 1.5, 66},   {"125 % rounds", 44, 1.25, 55},
      {"odd factor", 44, 1.3333, 59}, {"smaller", 44, 0.8, 35}, {"zero", 44, 0, 44},
      {"negative", 44, -1, 44},    {"not a number", 44, std::numeric_limits<double>::quiet_NaN(), 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scaled_length(c.page_pixels, c.scale), c.window_pixels);
  }
}

}  // namespace
}  // namespace talvio::platform
