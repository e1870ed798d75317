// Embargoes of sites that are turned away again and again, on a fake clock:
// the rules themselves, the permission broker and the sign-in questions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site_permissions/embargo.h"
#include "site_permissions/sign_in.h"
#include "site_permissions/site_permissions.h"

namespace talvio::site_permissions {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The returned function reads now at each call, so moving now forward moves time for whoever holds
// the function. The FakeClock must outlive that holder and stay at its address.
struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  Embargo::Clock clock() {
    return [this] { return now; };
  }
};

// A key is made of profile, origin and kind. Each of the three keys below differs from this one in
// exactly one part, so a count that ignored a part would show up.
const Embargo::Key kSite{"/p", "http://127.0.0.1:8080", "location"};
const Embargo::Key kOtherKind{"/p", "http://127.0.0.1:8080", "notifications"};
const Embargo::Key kOtherOrigin{"/p", "http://127.0.0.1:8081", "location"};
const Embargo::Key kOtherProfile{"/q", "http://127.0.0.1:8080", "location"};

// One step of a case: turn a key away, answer it, or let time pass.
struct Step {
  // The key is read for Dismiss and Answer, the wait for Wait alone. Initialisation goes by
  // position, so a waiting step must spell out a key to reach its duration, though the key has no
  // effect there.
  enum { Dismiss, Answer, Wait } what;
  Embargo::Key key = kSite;
  std::chrono::seconds wait{0};
};
// Held in seconds, the unit of Step::wait, so that a case can stop one second short: at kWeek - 1s
// the embargo holds, at kWeek it is over.
constexpr auto kWeek = std::chrono::duration_cast<std::chrono::seconds>(kEmbargoLength);

TEST(Embargo, Rules) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int embargoes_started;
    std::vector<Embargo::Key> held;
    std::vector<Embargo::Key> free;
  };
  // The count outlives the embargo. After three dismissals and a week, a single further one starts
  // embargo number two, whereas an answer in between clears the count and the same dismissal
  // leaves the site free. Dismissals do not age either: three of them with gaps of three weeks
  // still add up.
  const std::vector<Case> cases = {
      {"two dismissals are not enough", {{Step::Dismiss}, {Step::Dismiss}}, 0, {}, {kSite}},
      {"the third dismissal embargoes", {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}}, 1, {kSite}, {}},
      {"an answer starts the count again",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Answer}, {Step::Dismiss}, {Step::Dismiss}}, 0, {}, {kSite}},
      {"kinds, origins and profiles are counted apart",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss, kOtherKind}, {Step::Dismiss, kOtherOrigin},
        {Step::Dismiss, kOtherProfile}},
       0, {}, {kSite, kOtherKind, kOtherOrigin, kOtherProfile}},
      {"an embargo of one kind leaves the others",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}}, 1, {kSite}, {kOtherKind, kOtherOrigin, kOtherProfile}},
      {"it holds until the week is over",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}, {Step::Wait, kSite, kWeek - 1s}}, 1, {kSite}, {}},
      {"it ends after a week",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}, {Step::Wait, kSite, kWeek}}, 1, {}, {kSite}},
      {"once over, the next dismissal embargoes again",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}, {Step::Wait, kSite, kWeek}, {Step::Dismiss}}, 2, {kSite},
       {}},
      {"an answer after it ran out starts the count again",
       {{Step::Dismiss}, {Step::Dismiss}, {Step::Dismiss}, {Step::Wait, kSite, kWeek}, {Step::Answer},
        {Step::Dismiss}},
       1, {}, {kSite}},
      {"dismissals spread over time still count",
       {{Step::Dismiss}, {Step::Wait, kSite, 3 * kWeek}, {Step::Dismiss}, {Step::Wait, kSite, 3 * kWeek},
        {Step::Dismiss}},
       1, {kSite}, {}},
  };
  for (const Case& c : cases) {
    FakeClock time;
    Embargo embargo(time.clock());
    int started = 0;
    for (const Step& step : c.steps) {
      // dismissed() returns true for the dismissal that starts an embargo, so the sum tells one
      // embargo from a renewed one, which holds() alone could not.
      if (step.what == Step::Dismiss) started += embargo.dismissed(step.key) ? 1 : 0;
      if (step.what == Step::Answer) embargo.answered(step.key);
      if (step.what == Step::Wait) time.now += step.wait;
    }
    EXPECT_EQ(started, c.embargoes_started) << c.name;
    // Both lists are checked after the last step, at the time the clock has reached by then.
    for (const auto& key : c.held) EXPECT_TRUE(embargo.holds(key)) << c.name << ": " << key.origin << " " << key.kind;
    for (const auto& key : c.free) EXPECT_FALSE(embargo.holds(key)) << c.name << ": " << key.origin << " " << key.kind;
  }
}

class PermissionEmbargo : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("talvio-embargo-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Decides one request; the broker answers at once with `next`.
  bool decide(std::vector<std::string> kinds, const std::string& origin = "http://127.0.0.1:8080") {
    // Empty until the broker calls back, which catches a request that is never decided.
    std::optional<bool> outcome;
    broker_.decide({std::move(kinds), origin, folder_.string(), "browser", "Talvio", "browser-tab-site-1"},
                   [&](bool allow) { outcome = allow; });
    EXPECT_TRUE(outcome.has_value());
    // An undecided request is reported as allowed, so callers that expect a denial fail as well.
    return outcome.value_or(true);
  }

  fs::path folder_;
  FakeClock time_;
  // The empty value is a denial that is not remembered, the kind of answer that counts towards an
  // embargo.
  Answer next_{};
  int asked_ = 0;
  // Must stay declared after time_, because members are built in order and the initialiser calls
  // time_.clock(). The reply comes inside the question, so decide() has its outcome when it
  // returns.
  PermissionBroker broker_{[this](const Question&, std::function<void(Answer)> reply) {
                             ++asked_;
                             reply(next_);
                           },
                           time_.clock()};
};

TEST_F(PermissionEmbargo, ThirdDenialWithoutRememberingStopsTheQuestions) {
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(decide({"location"}));
  EXPECT_EQ(asked_, 3);
  next_ = {true, false};  // would be allowed, were it asked
  // The waiting answer is now an allow, so a denial here can come only from the embargo; asked_
  // staying at 3 confirms that no question was put.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(decide({"location"}));
  EXPECT_EQ(asked_, 3);
  EXPECT_TRUE(decide({"notifications"}));  // another kind is asked
  EXPECT_TRUE(decide({"location"}, "http://127.0.0.1:8081"));  // another origin too
  EXPECT_EQ(asked_, 5);
  // Asked together with an embargoed kind: denied without asking.
  EXPECT_FALSE(decide({"notifications", "location"}));
  EXPECT_EQ(asked_, 5);
  // Exactly the embargo's length is enough to end it. The next request is asked again, takes the
  // waiting allow and brings the total to 6.
  time_.now += kEmbargoLength;
  EXPECT_TRUE(decide({"location"}));
  EXPECT_EQ(asked_, 6);
  EXPECT_FALSE(fs::exists(folder_ / kRememberedFile)) << "an embargo is never written down";
}

TEST_F(PermissionEmbargo, OnlyTurningAwayCounts) {
  struct Case {
    const char* name;
    Answer answer;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"denied, not remembered", {false, false}, true},
      {"went with its tab", {false, false, true}, false},
      {"allowed once", {true, false}, false},
  };
  for (const Case& c : cases) {
    // The row's index becomes the port, 9000 to 9002, so that no row inherits another's count. The
    // subtraction requires c to be a reference into cases; with a copy the pointers would not
    // belong to the same array.
    const std::string origin = std::string("http://127.0.0.1:") + std::to_string(9000 + (&c - cases.data()));
    next_ = {false, false};
    EXPECT_FALSE(decide({"camera"}, origin));
    EXPECT_FALSE(decide({"camera"}, origin));
    // Two denials are already counted, so this answer is the one that may tip the balance. If it
    // counts as a third, the request after it is denied unasked and the difference is 0; otherwise
    // a question is put and it is 1.
    next_ = c.answer;
    decide({"camera"}, origin);
    const int before = asked_;
    next_ = {false, false};
    decide({"camera"}, origin);
    EXPECT_EQ(asked_ - before, c.counts ? 0 : 1) << c.name;
  }
}

TEST_F(PermissionEmbargo, AnAllowBetweenDenialsStartsTheCountAgain) {
  EXPECT_FALSE(decide({"microphone"}));
  EXPECT_FALSE(decide({"microphone"}));
  next_ = {true, false};
  EXPECT_TRUE(decide({"microphone"}));
  next_ = {false, false};
  EXPECT_FALSE(decide({"microphone"}));
  EXPECT_FALSE(decide({"microphone"}));
  // Five requests, five questions: four denials in total do not suffice, as the allow in the
  // middle leaves just two in a row. The sixth is still asked and makes three, and the seventh is
  // not, hence 6 at the end.
  EXPECT_EQ(asked_, 5);
  EXPECT_FALSE(decide({"microphone"}));  // the third denial in a row
  EXPECT_FALSE(decide({"microphone"}));
  EXPECT_EQ(asked_, 6);
}

TEST(SignInText, NamesTheOriginWithItsSchemeAndWarnsOverHttp) {
  struct Case {
    const char* name;
    SignInRequest request;
    std::string message;
    std::string detail;
  };
  // The third field marks a repeated attempt and the fourth a proxy. When both sentences apply,
  // the rejected password comes first and the warning about http second, joined by one space; a
  // first attempt over https has no detail at all.
  const std::vector<Case> cases = {
      {"over http", {"http://127.0.0.1:8080", "/p"}, "Sign in to http://127.0.0.1:8080",
       "Your password will be sent unencrypted."},
      {"over https", {"https://a.example", "/p"}, "Sign in to https://a.example", ""},
      {"again over https", {"https://a.example", "/p", true}, "Sign in to https://a.example",
       "The name or password was not accepted."},
      {"again over http", {"http://a.example", "/p", true}, "Sign in to http://a.example",
       "The name or password was not accepted. Your password will be sent unencrypted."},
      {"a proxy over http", {"http://proxy.example:3128", "/p", false, true},
       "Sign in to the proxy http://proxy.example:3128", "Your password will be sent unencrypted."},
  };
  for (const Case& c : cases) {
    SignInText text = sign_in_text(c.request);
    EXPECT_EQ(text.message, c.message) << c.name;
    EXPECT_EQ(text.detail, c.detail) << c.name;
  }
}

TEST(SignInQuestions, ThirdCancelStopsTheDialogUntilTheEmbargoEnds) {
  FakeClock time;
  SignInQuestions questions(time.clock());
  const SignInRequest site{"http://127.0.0.1:8080", "/p"};
  const SignInRequest other{"http://127.0.0.1:8081", "/p"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(questions.ask(site)) << i;
    // The false reports a cancelled dialog. Three of these close the question for this origin
    // while the other port can still be asked.
    questions.answered(site, false);
  }
  EXPECT_FALSE(questions.ask(site));
  EXPECT_TRUE(questions.ask(other));
  time.now += kEmbargoLength;
  ASSERT_TRUE(questions.ask(site));
  // Signing in between cancels starts the count again.
  questions.answered(site, true);
  // These are cancels one and two of a fresh count, one short of the three that would stop the
  // dialog.
  questions.answered(site, false);
  questions.answered(site, false);
  EXPECT_TRUE(questions.ask(site));
  EXPECT_FALSE(questions.ask({"", "/p"})) << "no origin: nobody to name";
}

}  // namespace
}  // namespace talvio::site_permissions
