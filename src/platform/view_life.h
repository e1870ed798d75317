// A web view's life, from being made to being gone, as one phase and one
// transition function. Decided without the engine: the GTK side reports what
// happened (a step, with the facts it needs) and carries out the work named.
//
// Why a view's end is not simply "destroy it": the engine carries a page's
// full screen through over a while, each step waiting for the view to draw
// (a hidden view never does); it ends such a wait when the page's web process
// answers or goes, and then reaches for the view. Had the view gone
// meanwhile, the program ends with SIGSEGV. So a view whose page has been in
// full screen ends its web process before it goes; one whose process other
// pages still use cannot, and stays, see-through, until the engine closes it.
#pragma once

#include <optional>

namespace talvio::platform {

enum class ViewPhase {
  // Its page has never been in full screen on this engine view: it hides,
  // shows, is put away and closes at once.
  Plain,
  // Its page fills the screen: a hide waits for the full screen to be over
  // (HidingInFullScreen), and so does a close.
  FullScreen,
  // Its page has been in full screen: it hides and shows at once; it closes
  // only by ending its web process first or once the engine lets it go.
  LeftFullScreen,
  // Asked to hide while its page was in full screen: drawn see-through and
  // passing the pointer on until the full screen has settled, then hidden.
  HidingInFullScreen,
  HidingLeftFullScreen,  // the same, its page out of full screen by now
  // On its way out, see-through, nothing of its page reported any more:
  // waiting for its page and window to leave full screen,
  ClosingInFullScreen,
  ClosingWindowFullScreen,  // for its window to leave it,
  Closing,                  // or for the engine to close it (or its process to go).
  // Going now: its web process ended first, or nothing needed waiting for.
  Ending,
  // Put away: its engine view given up, a stand-in holds its place; it
  // hides, shows and closes at once and answers no scripts.
  Away,
};

enum class ViewStep {
  PageEnteredFullScreen,
  PageLeftFullScreen,
  WindowLeftFullScreen,
  HideAsked,
  ShowAsked,
  HideSettled,  // the wait of a hide in full screen is over (settled, or out of time)
  CloseAsked,
  WindowGoing,  // its window is being destroyed, and its views with it
  EngineDone,   // the engine closed the view, or its web process went
  PutAway,
  BroughtBack,  // a new engine view in place of the stand-in
};

// What the GTK side knows at the step.
struct ViewFacts {
  // Another view that stays shows a page of this view's web process (for
  // WindowGoing: a view outside the window).
  bool process_shared = false;
  bool window_full_screen = false;
};

// What the GTK side does for a transition.
enum class ViewWork {
  Nothing,
  HideNow,                // ordinary again if it was see-through, and hidden
  ShowNow,                // ordinary again if it was see-through, and shown
  HideWhenSettled,        // see-through and shown now; hidden when HideSettled comes
  DestroyNow,
  DestroySoon,            // once the engine's signal that said so has returned
  EndProcessThenDestroy,  // which ends every wait of the engine's on it
  EndProcess,             // the window then destroys the view
  LeaveFullScreenThenClose,  // quiet and see-through, its page asked to leave full screen
  WaitForWindow,             // quiet and see-through, until its window leaves full screen
  AskEngineToClose,          // quiet and see-through (when not already), the engine asked to close it
};

struct ViewTransition {
  ViewPhase to;
  ViewWork work = ViewWork::Nothing;
  bool operator==(const ViewTransition&) const = default;
};

// Where `step` takes a view in phase `from`; nothing when the step means
// nothing there (a hide while a hide waits, anything on the way out).
std::optional<ViewTransition> next_phase(ViewPhase from, ViewStep step, const ViewFacts& facts = {});

// What a view in a phase may still do.
// Its page's title, full screen, notices, print requests and process end
// reach the program.
bool reports_page(ViewPhase phase);
// Has an engine view (else a stand-in).
bool has_engine_view(ViewPhase phase);
// Seen by the person when its widget is shown (not see-through).
bool seen_when_shown(ViewPhase phase);
// Its page is in its own full screen.
bool page_in_full_screen(ViewPhase phase);
bool hiding(ViewPhase phase);

const char* phase_name(ViewPhase phase);

}  // namespace talvio::platform
