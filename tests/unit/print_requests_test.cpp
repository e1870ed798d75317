// Print requests: sequences of a tab's print requests and dialog ends at
// chosen times, each request with the verdict it must get.
#include "chrome/print_requests.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace talvio::chrome {
namespace {

using std::chrono::milliseconds;

constexpr const char* kPage = "http://127.0.0.1:8080/a";
constexpr const char* kSamePageElsewhere = "http://127.0.0.1:8080/b?x";
constexpr const char* kOtherSite = "http://127.0.0.1:9090/";

struct Step {
  long at_ms = 0;  // since the sequence started
  enum class Kind { PagePrint, PersonPrint, End } kind = Kind::PagePrint;
  // PagePrint, PersonPrint: the last press, its age and number; the page.
  std::optional<long> input_age_ms;
  std::uint64_t serial = 0;
  std::string page = kPage;
  PrintVerdict expected = PrintVerdict::Show;
  PrintEnd end = PrintEnd::Cancelled;  // End
  std::string view = "tab-1";
};

Step page_print(long at, std::optional<long> age, std::uint64_t serial, PrintVerdict expected,
                std::string page = kPage) {
  return {at, Step::Kind::PagePrint, age, serial, std::move(page), expected};
}
Step person_print(long at, PrintVerdict expected) {
  return {at, Step::Kind::PersonPrint, std::nullopt, 0, kPage, expected};
}
Step end(long at, PrintEnd how) {
  Step step = person_print(at, PrintVerdict::Show);
  step.kind = Step::Kind::End;
  step.end = how;
  return step;
}
Step in_view(Step step, std::string view) {
  step.view = std::move(view);
  return step;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using V = PrintVerdict;

const Case kCases[] = {
    {"a page's print() before any click is ignored, every time",
     {page_print(0, std::nullopt, 0, V::NoGesture), page_print(1, std::nullopt, 0, V::NoGesture),
      page_print(20000, std::nullopt, 0, V::NoGesture)}},
    {"a click long ago is no gesture",
     {page_print(0, 5001, 1, V::NoGesture), page_print(10, 60000, 1, V::NoGesture)}},
    {"right after a click one dialog shows; the loop's next print() finds it open",
     {page_print(0, 10, 1, V::Show), page_print(1, 11, 1, V::DialogOpen), page_print(2, 12, 1, V::DialogOpen)}},
    {"at the edge of the gesture window",
     {page_print(0, 5000, 1, V::Show)}},
    {"one click gives one dialog: after Cancel the same press shows nothing more",
     {page_print(0, 10, 1, V::Show), end(500, PrintEnd::Cancelled), page_print(3000, 3000, 1, V::NoGesture),
      page_print(60000, 1, 1, V::NoGesture)}},
    {"after a Cancel a new click within the quiet time is backed off, after it shown",
     {page_print(0, 10, 1, V::Show), end(100, PrintEnd::Cancelled), page_print(1000, 5, 2, V::QuietTime),
      page_print(2099, 5, 3, V::QuietTime), page_print(2100, 5, 4, V::Show)}},
    {"each Cancel in a row doubles the quiet time, up to 32 s",
     {page_print(0, 1, 1, V::Show), end(0, PrintEnd::Cancelled),
      page_print(2000, 1, 2, V::Show), end(2000, PrintEnd::Cancelled),
      page_print(5999, 1, 3, V::QuietTime), page_print(6000, 1, 4, V::Show), end(6000, PrintEnd::Cancelled),
      page_print(13999, 1, 5, V::QuietTime), page_print(14000, 1, 6, V::Show), end(14000, PrintEnd::Cancelled),
      page_print(29999, 1, 7, V::QuietTime), page_print(30000, 1, 8, V::Show), end(30000, PrintEnd::Cancelled),
      page_print(61999, 1, 9, V::QuietTime), page_print(62000, 1, 10, V::Show), end(62000, PrintEnd::Cancelled),
      page_print(93999, 1, 11, V::QuietTime), page_print(94000, 1, 12, V::Show)}},
    {"a dialog the person printed from starts the count afresh",
     {page_print(0, 1, 1, V::Show), end(0, PrintEnd::Cancelled), page_print(2000, 1, 2, V::Show),
      end(2000, PrintEnd::Cancelled), page_print(6000, 1, 3, V::Show), end(6000, PrintEnd::Printed),
      page_print(6001, 1, 4, V::Show)}},
    {"another page of the same site keeps the count; another site starts afresh",
     {page_print(0, 1, 1, V::Show), end(0, PrintEnd::Cancelled),
      page_print(1000, 1, 2, V::QuietTime, kSamePageElsewhere), page_print(1001, 1, 3, V::Show, kOtherSite)}},
    {"the person's print shows without a click and even in the quiet time",
     {page_print(0, 1, 1, V::Show), end(0, PrintEnd::Cancelled), person_print(10, V::Show)}},
    {"the person's print while the tab's dialog is open shows no second one",
     {person_print(0, V::Show), person_print(1, V::DialogOpen), page_print(2, 1, 1, V::DialogOpen)}},
    {"the person cancelling their own print does not back the page off",
     {person_print(0, V::Show), end(10, PrintEnd::Cancelled), page_print(20, 1, 1, V::Show)}},
    {"a dialog that went with its view leaves nothing open",
     {page_print(0, 1, 1, V::Show), end(10, PrintEnd::Gone), page_print(20, 1, 2, V::Show)}},
    {"tabs are counted apart: one tab's open dialog and Cancels hold no other back",
     {page_print(0, 1, 1, V::Show), in_view(page_print(1, 1, 1, V::Show), "tab-2"), end(2, PrintEnd::Cancelled),
      in_view(page_print(3, 1, 2, V::DialogOpen), "tab-2"), page_print(4, 1, 2, V::QuietTime)}},
};

class PrintRequestsTable : public testing::TestWithParam<Case> {};

TEST_P(PrintRequestsTable, EachRequestGetsItsVerdict) {
  PrintRequests requests;
  const auto start = PrintRequests::Clock::time_point{} + std::chrono::hours(1);
  PrintRequests::Clock::time_point now = start;
  requests.set_clock([&] { return now; });
  int index = 0;
  for (const Step& step : GetParam().steps) {
    now = start + milliseconds(step.at_ms);
    if (step.kind == Step::Kind::End) {
      requests.ended(step.view, step.end);
    } else {
      PrintAsk ask{step.view, step.page, step.kind == Step::Kind::PersonPrint,
                   step.input_age_ms ? std::optional<milliseconds>(*step.input_age_ms) : std::nullopt, step.serial};
      EXPECT_EQ(verdict_name(requests.decide(ask)), std::string(verdict_name(step.expected)))
          << "step " << index << " at " << step.at_ms << " ms";
    }
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PrintRequestsTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

TEST(PrintRequests, QuietTimeDoublesFromTwoSecondsToThirtyTwo) {
  const long expected[] = {0, 2000, 4000, 8000, 16000, 32000, 32000, 32000};
  for (unsigned cancels = 0; cancels < std::size(expected); ++cancels) {
    EXPECT_EQ(PrintRequests::quiet_after(cancels).count(), expected[cancels]) << cancels << " Cancels";
  }
  EXPECT_EQ(PrintRequests::quiet_after(1000).count(), 32000);
}

}  // namespace
}  // namespace talvio::chrome
