// The names of kept copies and the rule that thins backups, checked without a disk.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "store/backup_rules.h"
#include "store/kept_copies.h"
#include "store/time_stamp.h"

namespace talvio::store {
namespace {

using namespace std::chrono_literals;

// 2025-05-01T12:00:00Z
const TimePoint kNoon = TimePoint(std::chrono::milliseconds(1746100800000LL));

TEST(StoreTimeStamp, WritesAndReadsTheUtcForm) {
  EXPECT_EQ(utc_stamp(kNoon), "20250501T120000.000Z");
  EXPECT_EQ(utc_stamp(kNoon + 9h + 59min + 58s + 7ms), "20250501T215958.007Z");
  EXPECT_EQ(utc_stamp(TimePoint(0ms)), "19700101T000000.000Z");
  for (TimePoint t : {kNoon, kNoon + 1ms, kNoon - 400 * 24h + 13h + 7s, TimePoint(0ms)}) {
    EXPECT_EQ(parse_utc_stamp(utc_stamp(t)), t) << utc_stamp(t);
  }
}

TEST(StoreTimeStamp, RefusesEveryOtherForm) {
  for (const char* text : {"", "20250501T120000Z", "20250501T120000.000", "2025-05-01T12:00:00.000Z",
                           "20250501t120000.000Z", "20251301T120000.000Z", "20250230T120000.000Z",
                           "20250501T240000.000Z", "20250501T126000.000Z", "20250501T120000.00xZ",
                           "20250501T120000.000Z ", "+0250501T120000.000Z"}) {
    EXPECT_EQ(parse_utc_stamp(text), std::nullopt) << text;
  }
}

TEST(StoreKeptNames, OnlyTheProgramsOwnNames) {
  EXPECT_EQ(backup_name(kNoon), "app_state.20250501T120000.000Z.json");
  EXPECT_EQ(broken_name(kNoon), "app_state.broken-20250501T120000.000Z.json");
  EXPECT_EQ(backup_time("app_state.20250501T120000.000Z.json"), kNoon);
  EXPECT_EQ(broken_time("app_state.broken-20250501T120000.000Z.json"), kNoon);
  for (const char* name : {"app_state.json", "app_state.json.tmp", "app_state.broken-20250501T120000.000Z.json",
                           "app_state.20250501T120000.000Z.json.bak", "xapp_state.20250501T120000.000Z.json",
                           "app_state.20250501T120000.000Z.JSON", "notes.txt", "app_state..json"}) {
    EXPECT_EQ(backup_time(name), std::nullopt) << name;
  }
  EXPECT_EQ(broken_time("app_state.20250501T120000.000Z.json"), std::nullopt);
}

struct RulesCase {
  const char* name;
  std::vector<TimePoint> newest_first;
  TimePoint now;
  std::vector<int> kept;  // indexes into newest_first
};

std::vector<TimePoint> every(std::chrono::milliseconds step, int count, TimePoint from = kNoon) {
  std::vector<TimePoint> times;
  for (int i = 0; i < count; ++i) times.push_back(from - step * i);
  return times;
}

std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 25 backups of today ten minutes apart, then one at 15:00 and one at 09:00 on each of the nine days before.
std::vector<TimePoint> busy_today_and_nine_days() {
  std::vector<TimePoint> times = every(10min, 25, kNoon + 6h);
  for (int day = 1; day <= 9; ++day) {
    times.push_back(kNoon - 24h * day + 3h);
    times.push_back(kNoon - 24h * day - 3h);
  }
  return times;
}

std::vector<RulesCase> rules_cases() {
  return {
      {"NoBackups", {}, kNoon, {}},
      {"FewerThanFiveAllStay", every(1s, 3), kNoon, {0, 1, 2}},
      {"BurstInOneSlotKeepsTheNewestFive", every(1s, 12), kNoon, range(0, 5)},
      // Minutes 0..59 before noon: the newest five, then the newest of each older slot.
      {"BeyondFiveOnePerTenMinutes", every(1min, 60), kNoon, {0, 1, 2, 3, 4, 11, 21, 31, 41, 51}},
      {"TwentyVersionsAtMost", every(10min, 30, kNoon + 5h), kNoon + 5h, range(0, 20)},
      // The newest of each of the six days before today stays beyond the twenty; older days go.
      {"NewestOfEachOfTheLastSevenDays", busy_today_and_nine_days(), kNoon + 6h,
       join(range(0, 20), {25, 27, 29, 31, 33, 35})},
      {"ClockSetBackCountsFromTheNewest", busy_today_and_nine_days(), kNoon - 24h * 400,
       join(range(0, 20), {25, 27, 29, 31, 33, 35})},
      {"OldBackupsOnlyWithinTheTwenty", every(24h * 30, 4, kNoon), kNoon, {0, 1, 2, 3}},
  };
}

TEST(StoreBackupRules, KeepsByTheRule) {
  for (const RulesCase& c : rules_cases()) {
    const std::vector<bool> keep = backups_to_keep(c.newest_first, c.now);
    std::vector<int> kept;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      if (keep[i]) kept.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}

}  // namespace
}  // namespace talvio::store
