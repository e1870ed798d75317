#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/view_life.h"

namespace talvio::platform {
namespace {

using P = ViewPhase;
using S = ViewStep;
using W = ViewWork;

constexpr P kPhases[] = {P::Plain,
                         P::FullScreen,
                         P::LeftFullScreen,
                         P::HidingInFullScreen,
                         P::HidingLeftFullScreen,
                         P::ClosingInFullScreen,
                         P::ClosingWindowFullScreen,
                         P::Closing,
                         P::Ending,
                         P::Away};
constexpr S kSteps[] = {S::PageEnteredFullScreen, S::PageLeftFullScreen, S::WindowLeftFullScreen, S::HideAsked,
                        S::ShowAsked,             S::HideSettled,        S::CloseAsked,           S::WindowGoing,
                        S::EngineDone,            S::PutAway,            S::BroughtBack};

constexpr ViewFacts kOwnProcess{false, false};
constexpr ViewFacts kShared{true, false};
constexpr ViewFacts kSharedWindowFull{true, true};

std::string text(const std::optional<ViewTransition>& t) {
  if (!t) return "nothing";
  return std::string(phase_name(t->to)) + " / work " + std::to_string(static_cast<int>(t->work));
}

TEST(ViewLife, Transitions) {
  struct Row {
    const char* name;
    P from;
    S step;
    ViewFacts facts;
    std::optional<ViewTransition> expected;
  };
  const std::vector<Row> rows = {
      {"a plain view hides at once", P::Plain, S::HideAsked, {}, ViewTransition{P::Plain, W::HideNow}},
      {"a plain view closes at once", P::Plain, S::CloseAsked, kShared, ViewTransition{P::Ending, W::DestroyNow}},
      {"a plain view's window goes: nothing to settle", P::Plain, S::WindowGoing, {}, std::nullopt},
      {"full screen", P::Plain, S::PageEnteredFullScreen, {}, ViewTransition{P::FullScreen}},
      {"a hide in full screen waits", P::FullScreen, S::HideAsked, {},
       ViewTransition{P::HidingInFullScreen, W::HideWhenSettled}},
      {"a second hide waits with the first", P::HidingInFullScreen, S::HideAsked, {}, std::nullopt},
      {"the page leaves while the hide waits", P::HidingInFullScreen, S::PageLeftFullScreen, {},
       ViewTransition{P::HidingLeftFullScreen}},
      {"a hide once the page left, while the first waits, hides now", P::HidingLeftFullScreen, S::HideAsked, {},
       ViewTransition{P::LeftFullScreen, W::HideNow}},
      {"settled: hidden", P::HidingLeftFullScreen, S::HideSettled, {}, ViewTransition{P::LeftFullScreen, W::HideNow}},
      {"out of time in full screen: hidden all the same", P::HidingInFullScreen, S::HideSettled, {},
       ViewTransition{P::FullScreen, W::HideNow}},
      {"shown while the hide waits", P::HidingInFullScreen, S::ShowAsked, {}, ViewTransition{P::FullScreen, W::ShowNow}},
      {"after full screen a hide is at once", P::LeftFullScreen, S::HideAsked, {},
       ViewTransition{P::LeftFullScreen, W::HideNow}},
      {"closed in full screen, its own process: ended first", P::FullScreen, S::CloseAsked, kOwnProcess,
       ViewTransition{P::Ending, W::EndProcessThenDestroy}},
      {"closed after full screen, its own process: ended first", P::LeftFullScreen, S::CloseAsked, kOwnProcess,
       ViewTransition{P::Ending, W::EndProcessThenDestroy}},
      {"closed in full screen, a shared process: the page leaves first", P::FullScreen, S::CloseAsked, kShared,
       ViewTransition{P::ClosingInFullScreen, W::LeaveFullScreenThenClose}},
      {"closed while a hide waits, shared", P::HidingInFullScreen, S::CloseAsked, kShared,
       ViewTransition{P::ClosingInFullScreen, W::LeaveFullScreenThenClose}},
      {"closed after full screen, shared: the engine is asked", P::LeftFullScreen, S::CloseAsked, kShared,
       ViewTransition{P::Closing, W::AskEngineToClose}},
      {"closed after full screen, shared, the window still full", P::HidingLeftFullScreen, S::CloseAsked,
       kSharedWindowFull, ViewTransition{P::ClosingWindowFullScreen, W::WaitForWindow}},
      {"the closing page leaves, its window too", P::ClosingInFullScreen, S::PageLeftFullScreen, kShared,
       ViewTransition{P::Closing, W::AskEngineToClose}},
      {"the closing page leaves, its window not yet", P::ClosingInFullScreen, S::PageLeftFullScreen, kSharedWindowFull,
       ViewTransition{P::ClosingWindowFullScreen}},
      {"the window leaves before the page: still waiting", P::ClosingInFullScreen, S::WindowLeftFullScreen, kShared,
       std::nullopt},
      {"then the window leaves", P::ClosingWindowFullScreen, S::WindowLeftFullScreen, kShared,
       ViewTransition{P::Closing, W::AskEngineToClose}},
      {"the engine is done", P::Closing, S::EngineDone, kShared, ViewTransition{P::Ending, W::DestroySoon}},
      {"the shared process went while waiting", P::ClosingInFullScreen, S::EngineDone, kShared,
       ViewTransition{P::Ending, W::DestroySoon}},
      {"a closing view is not shown again", P::Closing, S::ShowAsked, {}, std::nullopt},
      {"nor hidden", P::ClosingInFullScreen, S::HideAsked, {}, std::nullopt},
      {"nor closed twice", P::Closing, S::CloseAsked, kOwnProcess, std::nullopt},
      {"nor does its page's full screen count", P::Closing, S::PageEnteredFullScreen, {}, std::nullopt},
      {"its window goes, nothing else shares: ended first", P::Closing, S::WindowGoing, kOwnProcess,
       ViewTransition{P::Ending, W::EndProcess}},
      {"its window goes, a view elsewhere shares", P::Closing, S::WindowGoing, kShared, std::nullopt},
      {"a window going with a page in full screen", P::FullScreen, S::WindowGoing, kOwnProcess,
       ViewTransition{P::Ending, W::EndProcess}},
      {"put away in full screen", P::FullScreen, S::PutAway, {}, ViewTransition{P::Away}},
      {"away, hidden: its stand-in", P::Away, S::HideAsked, {}, ViewTransition{P::Away, W::HideNow}},
      {"away, closed at once", P::Away, S::CloseAsked, kShared, ViewTransition{P::Ending, W::DestroyNow}},
      {"brought back: a new engine view, plain", P::Away, S::BroughtBack, {}, ViewTransition{P::Plain}},
      {"an ending view does nothing more", P::Ending, S::EngineDone, {}, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(text(next_phase(row.from, row.step, row.facts)), text(row.expected)) << row.name;
  }
}

// Nothing but the engine (or the window going) ends a view on its way out:
// no step of the program's, and no timer, destroys it.
TEST(ViewLife, AClosingViewGoesOnlyWhenTheEngineIsDone) {
  for (P from : {P::ClosingInFullScreen, P::ClosingWindowFullScreen, P::Closing}) {
    for (S step : kSteps) {
      for (const ViewFacts& facts : {kOwnProcess, kShared, kSharedWindowFull}) {
        auto next = next_phase(from, step, facts);
        if (!next || next->to != P::Ending) continue;
        EXPECT_TRUE(step == S::EngineDone || step == S::WindowGoing) << phase_name(from) << " " << int(step);
      }
    }
  }
}

// Every phase but Ending can still close, and no close of a view whose page
// has been in full screen destroys it without the process ending first or
// the engine's answer.
TEST(ViewLife, EveryCloseIsSafe) {
  for (P from : kPhases) {
    for (const ViewFacts& facts : {kOwnProcess, kShared, kSharedWindowFull}) {
      auto next = next_phase(from, S::CloseAsked, facts);
      const bool on_the_way_out = !reports_page(from);
      EXPECT_EQ(next.has_value(), !on_the_way_out) << phase_name(from);
      if (!next || next->work != W::DestroyNow) continue;
      EXPECT_TRUE(from == P::Plain || from == P::Away) << phase_name(from) << " destroyed at once";
    }
  }
}

TEST(ViewLife, WhatEachPhaseMayDo) {
  struct Row {
    P phase;
    bool reports, engine_view, seen, full_screen;
  };
  const std::vector<Row> rows = {
      {P::Plain, true, true, true, false},
      {P::FullScreen, true, true, true, true},
      {P::LeftFullScreen, true, true, true, false},
      {P::HidingInFullScreen, true, true, false, true},
      {P::HidingLeftFullScreen, true, true, false, false},
      {P::ClosingInFullScreen, false, true, false, true},
      {P::ClosingWindowFullScreen, false, true, false, false},
      {P::Closing, false, true, false, false},
      {P::Ending, false, true, false, false},
      {P::Away, true, false, true, false},
  };
  ASSERT_EQ(rows.size(), std::size(kPhases));
  for (const auto& row : rows) {
    SCOPED_TRACE(phase_name(row.phase));
    EXPECT_EQ(reports_page(row.phase), row.reports);
    EXPECT_EQ(has_engine_view(row.phase), row.engine_view);
    EXPECT_EQ(seen_when_shown(row.phase), row.seen);
    EXPECT_EQ(page_in_full_screen(row.phase), row.full_screen);
  }
}

// A walk as the person makes it: full screen, another tab in front (a hide),
// the page leaving, the hide settling, back in front, full screen again and
// a close while a pop-up shares the process.
TEST(ViewLife, AWalkThroughFullScreenToTheEngineClosingIt) {
  struct Move {
    S step;
    ViewFacts facts;
    P then;
    W work;
  };
  const std::vector<Move> walk = {
      {S::PageEnteredFullScreen, {}, P::FullScreen, W::Nothing},
      {S::HideAsked, {}, P::HidingInFullScreen, W::HideWhenSettled},
      {S::PageLeftFullScreen, {}, P::HidingLeftFullScreen, W::Nothing},
      {S::HideSettled, {}, P::LeftFullScreen, W::HideNow},
      {S::ShowAsked, {}, P::LeftFullScreen, W::ShowNow},
      {S::PageEnteredFullScreen, {}, P::FullScreen, W::Nothing},
      {S::CloseAsked, kSharedWindowFull, P::ClosingInFullScreen, W::LeaveFullScreenThenClose},
      {S::PageLeftFullScreen, kSharedWindowFull, P::ClosingWindowFullScreen, W::Nothing},
      {S::WindowLeftFullScreen, kShared, P::Closing, W::AskEngineToClose},
      {S::EngineDone, kShared, P::Ending, W::DestroySoon},
  };
  P phase = P::Plain;
  for (const auto& move : walk) {
    auto next = next_phase(phase, move.step, move.facts);
    ASSERT_TRUE(next) << phase_name(phase) << " " << int(move.step);
    EXPECT_EQ(*next, (ViewTransition{move.then, move.work})) << phase_name(phase);
    phase = next->to;
  }
}

}  // namespace
}  // namespace talvio::platform
