#include <gtest/gtest.h>

#include <vector>

#include "platform/recovery.h"

namespace talvio::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(LocalRecovery, ComesBackAtOnceThenAfterAGrowingPauseWhileItKeepsEnding) {
  LocalRecovery recovery;
  const auto start = LocalRecovery::Clock::now();
  for (int i = 0; i < kQuickLocalReloads; ++i) {
    EXPECT_EQ(recovery.pause_after_end(start + seconds(i)), milliseconds(0)) << i;
  }
  std::vector<milliseconds> pauses;
  for (int i = 0; i < 6; ++i) pauses.push_back(recovery.pause_after_end(start + seconds(3)));
  EXPECT_EQ(pauses, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(4000),
                                              milliseconds(8000), kLongestLocalPause, kLongestLocalPause}));
}

TEST(LocalRecovery, APageEndingEveryLongestPauseStaysAtTheLongestPause) {
  LocalRecovery recovery;
  auto now = LocalRecovery::Clock::now();
  milliseconds pause{0};
  for (int i = 0; i < 30; ++i) {
    pause = recovery.pause_after_end(now);
    now += pause + milliseconds(200);  // it ends soon after each reload
  }
  EXPECT_EQ(pause, kLongestLocalPause);
}

TEST(LocalRecovery, AfterAQuietSpellItComesBackAtOnceAgain) {
  LocalRecovery recovery;
  const auto start = LocalRecovery::Clock::now();
  for (int i = 0; i < 8; ++i) recovery.pause_after_end(start);
  EXPECT_EQ(recovery.pause_after_end(start + kLocalQuietSpell), milliseconds(0));
}

TEST(LocalRecovery, EndsAreNamedForTheLog) {
  EXPECT_STREQ(web_process_end_text(WebProcessEnd::Crashed), "crashed");
  EXPECT_STREQ(web_process_end_text(WebProcessEnd::MemoryLimit), "went over its memory limit");
  EXPECT_STREQ(web_process_end_text(WebProcessEnd::OnPurpose), "was ended");
}

}  // namespace
}  // namespace talvio::platform
