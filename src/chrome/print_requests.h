// Whether a print dialog may be shown for a page. The person's own print
// (Ctrl+P) always may, unless the tab already shows one. A page's print()
// may only right after the person clicked or typed in it, once per such
// press, never while its tab's dialog is open, and after each Cancel only
// once a quiet time has passed that doubles with every Cancel in a row: a
// page cannot put dialog after dialog in the person's way.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace talvio::chrome {

// How long after the person's click or key press a page's print() counts
// as asked for by it (the transient activation browsers give pages).
inline constexpr std::chrono::milliseconds kPrintGestureWindow{5000};
// The quiet time after the first Cancel, and the longest it grows to.
inline constexpr std::chrono::milliseconds kPrintFirstQuiet{2000};
inline constexpr std::chrono::milliseconds kPrintLongestQuiet{32000};

struct PrintAsk {
  std::string view_label;
  std::string page;        // the address the view last committed to
  bool by_person = false;  // the person's print (Ctrl+P), not the page's script
  // The person's last click or key press in the view: how long ago, and its
  // number in the view's count of presses; none before the first.
  std::optional<std::chrono::milliseconds> input_age;
  std::uint64_t input_serial = 0;
};

enum class PrintVerdict {
  Show,        // the dialog is shown, and counted open for the view
  DialogOpen,  // the tab's dialog is already open
  NoGesture,   // a page's print() without a fresh click or key press
  QuietTime,   // a page's print() too soon after its last dialog was cancelled
};
const char* verdict_name(PrintVerdict verdict);

enum class PrintEnd {
  Printed,
  Cancelled,
  Gone,  // the view went, and its dialog with it
};

class PrintRequests {
 public:
  using Clock = std::chrono::steady_clock;

  PrintVerdict decide(const PrintAsk& ask);
  // The view's open dialog ended.
  void ended(const std::string& view_label, PrintEnd end);
  // The quiet time a page's next print() waits for after `cancels` Cancels in a row.
  static std::chrono::milliseconds quiet_after(unsigned cancels);
  // Tests stop time with a clock of their own.
  void set_clock(std::function<Clock::time_point()> clock);

 private:
  struct ViewPrints {
    bool open = false;
    bool open_by_page = false;     // the open dialog came from the page's print()
    std::uint64_t used_serial = 0;  // the press the last page's dialog was shown for
    std::string origin;            // of the page whose Cancels are counted
    unsigned cancels = 0;
    Clock::time_point quiet_until{};
  };
  PrintVerdict decide_for_page(ViewPrints& view, const PrintAsk& ask, Clock::time_point now);

  std::mutex mutex_;
  std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
  std::map<std::string, ViewPrints> views_;
};

}  // namespace talvio::chrome
