#include "platform/view_life.h"

namespace talvio::platform {
namespace {

using P = ViewPhase;
using S = ViewStep;
using W = ViewWork;
using Next = std::optional<ViewTransition>;

// A close of a view whose page has been in full screen.
Next close_after_full_screen(bool in_full_screen, const ViewFacts& facts) {
  if (!facts.process_shared) return ViewTransition{P::Ending, W::EndProcessThenDestroy};
  if (in_full_screen) return ViewTransition{P::ClosingInFullScreen, W::LeaveFullScreenThenClose};
  if (facts.window_full_screen) return ViewTransition{P::ClosingWindowFullScreen, W::WaitForWindow};
  return ViewTransition{P::Closing, W::AskEngineToClose};
}

// The window goes: a process of the view's own ends first, while the view is there.
Next window_going(const ViewFacts& facts) {
  if (facts.process_shared) return std::nullopt;  // it goes with the window, as it would have
  return ViewTransition{P::Ending, W::EndProcess};
}

Next from_plain(S step) {
  switch (step) {
    case S::PageEnteredFullScreen: return ViewTransition{P::FullScreen};
    case S::HideAsked: return ViewTransition{P::Plain, W::HideNow};
    case S::ShowAsked: return ViewTransition{P::Plain, W::ShowNow};
    case S::CloseAsked: return ViewTransition{P::Ending, W::DestroyNow};
    case S::PutAway: return ViewTransition{P::Away};
    default: return std::nullopt;
  }
}

Next from_full_screen(S step, const ViewFacts& facts) {
  switch (step) {
    case S::PageLeftFullScreen: return ViewTransition{P::LeftFullScreen};
    case S::HideAsked: return ViewTransition{P::HidingInFullScreen, W::HideWhenSettled};
    case S::ShowAsked: return ViewTransition{P::FullScreen, W::ShowNow};
    case S::CloseAsked: return close_after_full_screen(true, facts);
    case S::WindowGoing: return window_going(facts);
    case S::PutAway: return ViewTransition{P::Away};
    default: return std::nullopt;
  }
}

Next from_left_full_screen(S step, const ViewFacts& facts) {
  switch (step) {
    case S::PageEnteredFullScreen: return ViewTransition{P::FullScreen};
    case S::HideAsked: return ViewTransition{P::LeftFullScreen, W::HideNow};
    case S::ShowAsked: return ViewTransition{P::LeftFullScreen, W::ShowNow};
    case S::CloseAsked: return close_after_full_screen(false, facts);
    case S::WindowGoing: return window_going(facts);
    case S::PutAway: return ViewTransition{P::Away};
    default: return std::nullopt;
  }
}

Next from_hiding(bool in_full_screen, S step, const ViewFacts& facts) {
  const P shown = in_full_screen ? P::FullScreen : P::LeftFullScreen;
  switch (step) {
    case S::PageEnteredFullScreen: return ViewTransition{P::HidingInFullScreen};
    case S::PageLeftFullScreen: return ViewTransition{P::HidingLeftFullScreen};
    case S::ShowAsked: return ViewTransition{shown, W::ShowNow};
    case S::HideSettled: return ViewTransition{shown, W::HideNow};
    // A second hide waits with the first, unless the page has left full
    // screen meanwhile: then it hides at once.
    case S::HideAsked:
      if (in_full_screen) return std::nullopt;
      return ViewTransition{P::LeftFullScreen, W::HideNow};
    case S::CloseAsked: return close_after_full_screen(in_full_screen, facts);
    case S::WindowGoing: return window_going(facts);
    case S::PutAway: return ViewTransition{P::Away};
    default: return std::nullopt;
  }
}

Next from_closing(P from, S step, const ViewFacts& facts) {
  switch (step) {
    case S::PageLeftFullScreen:
      if (from != P::ClosingInFullScreen) return std::nullopt;
      if (facts.window_full_screen) return ViewTransition{P::ClosingWindowFullScreen};
      return ViewTransition{P::Closing, W::AskEngineToClose};
    case S::WindowLeftFullScreen:
      if (from != P::ClosingWindowFullScreen) return std::nullopt;
      return ViewTransition{P::Closing, W::AskEngineToClose};
    case S::EngineDone: return ViewTransition{P::Ending, W::DestroySoon};
    case S::WindowGoing: return window_going(facts);
    default: return std::nullopt;  // on its way out: hides, shows and closes change nothing
  }
}

Next from_away(S step) {
  switch (step) {
    case S::HideAsked: return ViewTransition{P::Away, W::HideNow};
    case S::ShowAsked: return ViewTransition{P::Away, W::ShowNow};
    case S::CloseAsked: return ViewTransition{P::Ending, W::DestroyNow};
    case S::BroughtBack: return ViewTransition{P::Plain};  // a new engine view has had no full screen
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<ViewTransition> next_phase(ViewPhase from, ViewStep step, const ViewFacts& facts) {
  switch (from) {
    case P::Plain: return from_plain(step);
    case P::FullScreen: return from_full_screen(step, facts);
    case P::LeftFullScreen: return from_left_full_screen(step, facts);
    case P::HidingInFullScreen: return from_hiding(true, step, facts);
    case P::HidingLeftFullScreen: return from_hiding(false, step, facts);
    case P::ClosingInFullScreen:
    case P::ClosingWindowFullScreen:
    case P::Closing: return from_closing(from, step, facts);
    case P::Ending: return std::nullopt;
    case P::Away: return from_away(step);
  }
  return std::nullopt;
}

bool reports_page(ViewPhase phase) {
  switch (phase) {
    case P::ClosingInFullScreen:
    case P::ClosingWindowFullScreen:
    case P::Closing:
    case P::Ending: return false;
    default: return true;
  }
}

bool has_engine_view(ViewPhase phase) { return phase != P::Away; }

bool seen_when_shown(ViewPhase phase) { return reports_page(phase) && !hiding(phase); }

bool page_in_full_screen(ViewPhase phase) {
  return phase == P::FullScreen || phase == P::HidingInFullScreen || phase == P::ClosingInFullScreen;
}

bool hiding(ViewPhase phase) { return phase == P::HidingInFullScreen || phase == P::HidingLeftFullScreen; }

const char* phase_name(ViewPhase phase) {
  switch (phase) {
    case P::Plain: return "plain";
    case P::FullScreen: return "full screen";
    case P::LeftFullScreen: return "left full screen";
    case P::HidingInFullScreen: return "hiding in full screen";
    case P::HidingLeftFullScreen: return "hiding, left full screen";
    case P::ClosingInFullScreen: return "closing in full screen";
    case P::ClosingWindowFullScreen: return "closing, window in full screen";
    case P::Closing: return "closing";
    case P::Ending: return "ending";
    case P::Away: return "away";
  }
  return "?";
}

}  // namespace talvio::platform
