#include "chrome/print_requests.h"

#include <algorithm>

#include "url/url.h"

namespace talvio::chrome {
namespace {

// Cancels are counted per site: another page of the same site in the tab
// does not start afresh.
std::string origin_of(const std::string& page) {
  auto parsed = url::parse(page);
  return parsed ? url::api::origin(parsed.url()) : page;
}

bool fresh_gesture(const PrintAsk& ask, std::uint64_t used_serial) {
  return ask.input_age && *ask.input_age <= kPrintGestureWindow && ask.input_serial > used_serial;
}

}  // namespace

const char* verdict_name(PrintVerdict verdict) {
  switch (verdict) {
    case PrintVerdict::Show: return "shown";
    case PrintVerdict::DialogOpen: return "a print dialog of the tab is open";
    case PrintVerdict::NoGesture: return "not from a click or key press";
    case PrintVerdict::QuietTime: return "too soon after the last Cancel";
  }
  return "";
}

std::chrono::milliseconds PrintRequests::quiet_after(unsigned cancels) {
  if (cancels == 0) return std::chrono::milliseconds(0);
  const unsigned doublings = std::min(cancels - 1, 5u);  // 2 s << 5 = 64 s, past the longest
  return std::min(kPrintFirstQuiet * (1 << doublings), kPrintLongestQuiet);
}

PrintVerdict PrintRequests::decide(const PrintAsk& ask) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = clock_();
  // A page printing without a click is told no before anything is kept for it.
  if (!ask.by_person && !views_.contains(ask.view_label) && !fresh_gesture(ask, 0)) return PrintVerdict::NoGesture;
  ViewPrints& view = views_[ask.view_label];
  if (view.open) return PrintVerdict::DialogOpen;
  if (!ask.by_person) {
    if (PrintVerdict verdict = decide_for_page(view, ask, now); verdict != PrintVerdict::Show) return verdict;
  }
  view.open = true;
  view.open_by_page = !ask.by_person;
  return PrintVerdict::Show;
}

PrintVerdict PrintRequests::decide_for_page(ViewPrints& view, const PrintAsk& ask, Clock::time_point now) {
  if (!fresh_gesture(ask, view.used_serial)) return PrintVerdict::NoGesture;
  if (std::string origin = origin_of(ask.page); origin != view.origin) {
    view.origin = std::move(origin);
    view.cancels = 0;
  }
  if (view.cancels > 0 && now < view.quiet_until) return PrintVerdict::QuietTime;
  view.used_serial = ask.input_serial;
  return PrintVerdict::Show;
}

void PrintRequests::ended(const std::string& view_label, PrintEnd end) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = views_.find(view_label);
  if (it == views_.end()) return;
  if (end == PrintEnd::Gone) {
    views_.erase(it);
    return;
  }
  ViewPrints& view = it->second;
  const bool by_page = view.open_by_page;
  view.open = view.open_by_page = false;
  // The person's own print, cancelled, says nothing about the page.
  if (end == PrintEnd::Printed) {
    view.cancels = 0;
  } else if (by_page) {
    ++view.cancels;
    view.quiet_until = clock_() + quiet_after(view.cancels);
  }
}

void PrintRequests::set_clock(std::function<Clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

}  // namespace talvio::chrome
