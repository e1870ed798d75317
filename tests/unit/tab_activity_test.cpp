// The activity rules on a fake clock: named sequences of signals, each step
// at its own time, with the activity expected after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chrome/tab_activity.h"

namespace talvio::chrome {
namespace {

using namespace std::chrono_literals;

enum class Signal { Input, Open, Close, Read, Seen, Forget, Quiet };

struct Step {
  int at_ms;
  Signal signal;
  // Open/Close: the request id. Read: the observer's counters.
  std::uint64_t request = 0;
  ObserverReading reading{};
  Activity expected = Activity::Idle;
};

Step input(int at, Activity expected = Activity::Idle) { return {at, Signal::Input, 0, {}, expected}; }
Step open(int at, std::uint64_t id, Activity expected = Activity::Idle) { return {at, Signal::Open, id, {}, expected}; }
Step close(int at, std::uint64_t id, Activity expected) { return {at, Signal::Close, id, {}, expected}; }
Step read(int at, std::uint64_t inputs, std::uint64_t text, bool stop, Activity expected) {
  return {at, Signal::Read, 0, {inputs, text, stop}, expected};
}
Step quiet(int at, Activity expected) { return {at, Signal::Quiet, 0, {}, expected}; }
Step seen(int at, Activity expected) { return {at, Signal::Seen, 0, {}, expected}; }
Step forget(int at, Activity expected = Activity::Idle) { return {at, Signal::Forget, 0, {}, expected}; }

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

constexpr auto W = Activity::Working;
constexpr auto D = Activity::Done;
constexpr auto I = Activity::Idle;

const std::vector<Sequence> kSequences = {
    {"a streamed answer: a request open past a second, then closed",
     {input(0), read(400, 1, 0, false, I), open(500, 1), quiet(1400, I), quiet(1500, W), quiet(3400, W),
      close(3500, 1, W), quiet(4800, W), quiet(4900, D)}},
    {"a request shorter than a second is no answer",
     {input(0), read(300, 1, 0, false, I), open(400, 1), close(1300, 1, I), quiet(5000, I)}},
    {"a request opened before the input does not count",
     {open(0, 1), input(100), read(500, 1, 0, false, I), quiet(3000, I), quiet(12000, I)}},
    {"thinking: a request open long with nothing drawn stays working",
     {input(0), read(400, 1, 0, false, I), open(100, 1), quiet(1100, W), quiet(6000, W),
      read(6500, 1, 500, false, W), read(7000, 1, 900, false, W), close(7000, 1, W), read(7500, 1, 900, false, W),
      read(8000, 1, 900, false, W), read(8500, 1, 900, false, D)}},
    {"the Stop button carries an answer sent over a socket",
     {input(0), read(500, 1, 10, false, I), read(1000, 1, 10, true, W), read(1500, 1, 80, true, W),
      read(3500, 1, 300, true, W), read(4000, 1, 400, false, W), read(4500, 1, 400, false, W),
      read(5000, 1, 400, false, W), read(5500, 1, 400, false, D)}},
    {"growing text alone carries it too",
     {input(0), read(500, 1, 0, false, I), read(1000, 1, 30, false, W), read(1500, 1, 60, false, W),
      read(2000, 1, 60, false, W), read(2900, 1, 60, false, W), read(3000, 1, 60, false, D)}},
    {"working lasts at least two seconds before it is done",
     {input(0), read(400, 1, 0, true, W), read(900, 1, 0, false, W), quiet(2399, W), quiet(2400, D)}},
    {"no input: a ticking clock and a rotating banner stay idle",
     {read(0, 0, 10, false, I), read(500, 0, 20, true, I), open(600, 1), quiet(2000, I),
      read(2500, 0, 40, true, I), quiet(60000, I)}},
    {"a native input the page did not take as one (no button, no field) gives nothing",
     {input(0), read(500, 0, 10, false, I), read(1000, 0, 20, true, I), open(1100, 1), quiet(2200, I),
      read(2500, 0, 30, true, I), quiet(9000, I)}},
    {"an answer starting more than ten seconds after the input is not one",
     {input(0), read(500, 1, 0, false, I), read(10500, 1, 0, true, I), read(11000, 1, 40, true, I)}},
    {"text compared across a long gap is not text being added",
     {read(0, 0, 10, false, I), input(60000), read(60400, 1, 5000, false, I), quiet(62000, I)}},
    {"done gives way to idle when the person sees it",
     {input(0), read(400, 1, 0, true, W), read(2000, 1, 0, false, W), quiet(2399, W), quiet(2400, D), seen(2500, I)}},
    {"seeing a working tab changes nothing",
     {input(0), read(400, 1, 0, true, W), seen(500, W), read(900, 1, 0, true, W)}},
    {"a new input after done starts working again",
     {input(0), read(400, 1, 0, true, W), read(2000, 1, 0, false, W), quiet(2400, D), input(5000, D),
      read(5400, 2, 0, true, W)}},
    {"the page went while working: idle, and no finish follows",
     {input(0), read(400, 1, 0, true, W), open(500, 1, W), forget(1000), quiet(5000, I), close(5100, 1, I),
      quiet(9000, I)}},
    {"a finish not yet seen outlives the page",
     {input(0), read(400, 1, 0, true, W), read(2000, 1, 0, false, W), quiet(2400, D), forget(3000, D), seen(3100, I)}},
};

void apply(TabActivity& activity, const Step& step, ActivityClock::time_point now) {
  switch (step.signal) {
    case Signal::Input:
      activity.input(now);
      break;
    case Signal::Open:
      activity.request_started(step.request, now);
      break;
    case Signal::Close:
      activity.request_finished(step.request);
      break;
    case Signal::Read:
      activity.observed(step.reading, now);
      break;
    case Signal::Seen:
      (void)activity.seen();
      break;
    case Signal::Forget:
      activity.forget();
      break;
    case Signal::Quiet:
      break;
  }
  (void)activity.update(now);
}

TEST(TabActivity, SignalSequences) {
  const ActivityClock::time_point start{};
  for (const auto& sequence : kSequences) {
    TabActivity activity;
    for (const auto& step : sequence.steps) {
      apply(activity, step, start + std::chrono::milliseconds(step.at_ms));
      EXPECT_EQ(activity_name(activity.activity()), std::string(activity_name(step.expected)))
          << sequence.name << ", at " << step.at_ms << " ms";
    }
  }
}

TEST(TabActivity, AThousandRequestsGiveOneFinish) {
  const ActivityClock::time_point start{};
  TabActivity activity;
  activity.input(start);
  activity.observed({1, 0, false}, start + 300ms);
  for (std::uint64_t id = 0; id < 1000; ++id) activity.request_started(id, start + 400ms);
  unsigned changes = 0;
  for (int ms = 400; ms <= 20000; ms += 100) {
    const auto now = start + std::chrono::milliseconds(ms);
    for (std::uint64_t k = 0; ms >= 2000 && ms < 12000 && k < 10; ++k) {
      activity.request_finished(static_cast<std::uint64_t>((ms - 2000) / 10) + k);
    }
    if (activity.update(now)) ++changes;
  }
  EXPECT_EQ(activity.activity(), Activity::Done);
  EXPECT_EQ(changes, 2u);  // working once, done once
}

TEST(TabActivity, WatchedOnlyWhileItMayBeWorking) {
  const ActivityClock::time_point start{};
  TabActivity activity;
  EXPECT_FALSE(activity.watching(start)) << "an untouched tab is never read";
  activity.input(start);
  EXPECT_TRUE(activity.watching(start + 1s));
  EXPECT_FALSE(activity.watching(start + 3s)) << "no input confirmed";
  activity.observed({1, 0, false}, start + 500ms);
  EXPECT_TRUE(activity.watching(start + 9s));
  EXPECT_FALSE(activity.watching(start + 11s)) << "nothing came of the input";
  activity.observed({1, 0, true}, start + 1s);
  (void)activity.update(start + 1s);
  EXPECT_TRUE(activity.watching(start + 60s)) << "working";
}

TEST(TabActivity, ReadAtMostTwiceASecondAndOneAtATime) {
  const ActivityClock::time_point start{};
  TabActivity activity;
  EXPECT_FALSE(activity.take_reading_turn(start)) << "not watching";
  activity.input(start);
  EXPECT_TRUE(activity.take_reading_turn(start));
  activity.reading_answered();
  EXPECT_FALSE(activity.take_reading_turn(start + 499ms));
  EXPECT_TRUE(activity.take_reading_turn(start + 500ms));
  EXPECT_FALSE(activity.take_reading_turn(start + 1500ms)) << "the last answer is still on its way";
  activity.observed({1, 0, true}, start + 1600ms);
  (void)activity.update(start + 1600ms);
  EXPECT_TRUE(activity.take_reading_turn(start + 5500ms)) << "a page that never answers is asked again";
}

TEST(TabActivity, StrongestOfAWindow) {
  EXPECT_EQ(strongest(Activity::Idle, Activity::Working), Activity::Working);
  EXPECT_EQ(strongest(Activity::Done, Activity::Working), Activity::Done);
  EXPECT_EQ(strongest(Activity::Working, Activity::Done), Activity::Done);
  EXPECT_EQ(strongest(Activity::Idle, Activity::Idle), Activity::Idle);
}

}  // namespace
}  // namespace talvio::chrome
