// The desktop's text size as the local pages follow it.
#include <gtest/gtest.h>

#include <limits>

#include "platform/text_scale.h"

namespace talvio::platform {
namespace {

TEST(TextScale, FromGtkXftDpi) {
  struct Case {
    const char* name;
    int xft_dpi;
    double scale;
  };
  const Case cases[] = {
      {"unset", -1, 1},          {"zero", 0, 1},          {"96 dpi", 96 * 1024, 1},
      {"120 dpi", 120 * 1024, 1.25}, {"144 dpi", 144 * 1024, 1.5}, {"72 dpi", 72 * 1024, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(text_scale_from_xft_dpi(c.xft_dpi), c.scale);
  }
}

TEST(TextScale, LocalPageZoomIsTheScaleWithinWhatThePagesHold) {
  struct Case {
    const char* name;
    double scale;
    double zoom;
  };
  const Case cases[] = {
      {"normal", 1, 1},
      {"large text", 1.25, 1.25},
      {"150 %", 1.5, 1.5},
      {"odd factor to two decimals", 1.3333333, 1.33},
      {"smaller text", 0.8, 0.8},
      {"below the least", 0.2, 0.5},
      {"above the most", 5, 3},
      {"zero", 0, 1},
      {"negative", -2, 1},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
      {"infinite", std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(local_page_zoom(c.scale), c.zoom);
  }
}

}  // namespace
}  // namespace talvio::platform
