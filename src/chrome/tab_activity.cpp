#include "chrome/tab_activity.h"

#include <algorithm>

namespace talvio::chrome {
namespace {

// Readings further apart than this do not tell whether text is still being
// added: what came between them may be a clock's ticks from long ago.
constexpr std::chrono::milliseconds kReadingsCompared{1500};

int rank(Activity activity) {
  switch (activity) {
    case Activity::Done:
      return 2;
    case Activity::Working:
      return 1;
    case Activity::Idle:
      break;
  }
  return 0;
}

}  // namespace

const char* activity_name(Activity activity) {
  switch (activity) {
    case Activity::Working:
      return "working";
    case Activity::Done:
      return "done";
    case Activity::Idle:
      break;
  }
  return "idle";
}

Activity strongest(Activity a, Activity b) { return rank(a) >= rank(b) ? a : b; }

void TabActivity::input(Time now) { native_input_ = now; }

void TabActivity::request_started(std::uint64_t id, Time now) {
  // Only what the person's input may have asked for counts.
  if (!native_input_ && !confirmed_input_ && activity_ != Activity::Working) return;
  if (requests_.size() >= kMaxFollowedRequests) return;
  requests_.emplace(id, now);
}

void TabActivity::request_finished(std::uint64_t id) { requests_.erase(id); }

void TabActivity::observed(const ObserverReading& reading, Time now) {
  const ObserverReading before = last_reading_.value_or(ObserverReading{});
  const bool comparable = last_reading_at_ && now - *last_reading_at_ <= kReadingsCompared;
  // The counters start again with each page (and its web process).
  if (reading.inputs > before.inputs) {
    confirmed_input_ = native_input_.value_or(now);
    native_input_.reset();
  }
  text_growing_ = comparable && reading.text_added > before.text_added;
  stop_shown_ = reading.stop_shown;
  last_reading_ = reading;
  last_reading_at_ = now;
}

bool TabActivity::input_in_reach(Time now) const {
  return confirmed_input_ && now - *confirmed_input_ <= kInputReach;
}

bool TabActivity::answer_in_progress(Time now) const {
  if (stop_shown_ || text_growing_) return true;
  const bool working = activity_ == Activity::Working;
  return std::any_of(requests_.begin(), requests_.end(),
                     [&](const auto& request) { return working || now - request.second >= kRequestHeld; });
}

bool TabActivity::update(Time now) {
  if (native_input_ && now - *native_input_ > kInputConfirmation) {
    // The page saw no input of the kinds that ask for an answer.
    native_input_.reset();
    if (!confirmed_input_ && activity_ != Activity::Working) requests_.clear();
  }
  const bool held = answer_in_progress(now);
  if (activity_ != Activity::Working) {
    if (!held || !input_in_reach(now)) return false;
    activity_ = Activity::Working;
    working_since_ = now;
    last_held_ = now;
    return true;
  }
  if (held) last_held_ = now;
  if (now - *last_held_ < kQuietForDone || now - *working_since_ < kShortestWork) return false;
  activity_ = Activity::Done;
  confirmed_input_.reset();
  requests_.clear();
  working_since_.reset();
  last_held_.reset();
  return true;
}

bool TabActivity::seen() {
  if (activity_ != Activity::Done) return false;
  activity_ = Activity::Idle;
  return true;
}

void TabActivity::forget() {
  const bool done = activity_ == Activity::Done;
  const auto asked = reading_asked_;
  const bool pending = reading_pending_;
  *this = TabActivity{};
  if (done) activity_ = Activity::Done;  // still unseen
  reading_asked_ = asked;  // the page's next reading keeps its pace
  reading_pending_ = pending;
}

bool TabActivity::take_reading_turn(Time now) {
  if (!watching(now)) return false;
  if (reading_asked_) {
    const auto since = now - *reading_asked_;
    if (since < kObserverInterval || (reading_pending_ && since < kReadingGivenUp)) return false;
  }
  reading_asked_ = now;
  reading_pending_ = true;
  return true;
}

bool TabActivity::watching(Time now) const {
  if (activity_ == Activity::Working || input_in_reach(now)) return true;
  return native_input_ && now - *native_input_ <= kInputConfirmation;
}

}  // namespace talvio::chrome
