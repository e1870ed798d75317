#include "common/startup_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace talvio {
namespace {

TEST(StartupTrace, OnlyTheValueOneSwitchesItOn) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case& c : {Case{"1", true}, Case{nullptr, false}, Case{"", false}, Case{"0", false},
                        Case{"true", false}, Case{"yes", false}, Case{"11", false}, Case{" 1", false},
                        Case{"1 ", false}, Case{"01", false}}) {
    EXPECT_EQ(startup_trace_requested(c.value), c.on) << (c.value ? c.value : "(unset)");
  }
}

TEST(StartupTrace, PrintsEachPointOnceWithItsTime) {
  std::vector<std::string> lines;
  StartupTrace trace(true, [&](const std::string& line) { lines.push_back(line); });
  trace.point_at("main()", 1234.5);
  trace.point_at("main()", 9999.0);
  trace.point_at("load committed", 2000.0);
  EXPECT_EQ(lines, (std::vector<std::string>{"talvio: startup 1234.500 main()\n",
                                             "talvio: startup 2000.000 load committed\n"}));
}

TEST(StartupTrace, SwitchedOffItPrintsNothing) {
  std::vector<std::string> lines;
  StartupTrace trace(false, [&](const std::string& line) { lines.push_back(line); });
  trace.point("main()");
  trace.point_at("load committed", 2000.0);
  EXPECT_TRUE(lines.empty());
}

TEST(StartupTrace, PointsTakeTheMonotonicClock) {
  std::vector<std::string> lines;
  StartupTrace trace(true, [&](const std::string& line) { lines.push_back(line); });
  const double before = monotonic_ms();
  trace.point("now");
  const double after = monotonic_ms();
  ASSERT_EQ(lines.size(), 1u);
  const double printed = std::stod(lines[0].substr(std::string("talvio: startup ").size()));
  EXPECT_GE(printed, before - 0.001);
  EXPECT_LE(printed, after + 0.001);
}

TEST(StartupTrace, WallClockTimesMapOntoTheMonotonicClock) {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const double epoch_ms = std::chrono::duration<double, std::milli>(wall).count();
  const double now = monotonic_ms();
  EXPECT_NEAR(monotonic_from_epoch_ms(epoch_ms), now, 5.0);
  EXPECT_NEAR(monotonic_from_epoch_ms(epoch_ms - 250.0), now - 250.0, 5.0);
}

TEST(StartupTrace, ProcessStartIsInThePastOfThisProcess) {
  auto started = process_start_monotonic_ms();
  ASSERT_TRUE(started.has_value());
  const double now = monotonic_ms();
  EXPECT_LE(*started, now + 10.0);  // the kernel rounds to clock ticks
  // This test program has run for seconds at most, not for hours.
  EXPECT_GT(*started, now - 3600.0 * 1000.0);
}

}  // namespace
}  // namespace talvio
