// A site's notices on their way to the desktop: named by their origin, plain
// text, a few at a time per site on a fake clock, and none once turned off.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "site_notices/site_notices.h"

namespace talvio::site_notices {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

constexpr const char* kSite = "http://127.0.0.1:8080";

TEST(SiteNoticeText, EachNamesItsOriginInPlainText) {
  struct Case {
    const char* name;
    SiteNotice notice;
    std::string title;
    std::string body;
  };
  const Case cases[] = {
      {"title and body", {kSite, "p", "Hello", "World"}, "Hello", std::string(kSite) + "\nWorld"},
      {"markup stays text, escaped on the way out", {kSite, "p", "<b>t</b>", "<a href=x>click</a>"}, "<b>t</b>",
       std::string(kSite) + "\n<a href=x>click</a>"},
      {"no title: the origin", {kSite, "p", "  ", ""}, kSite, kSite},
      {"controls and bidi overrides go, line breaks only in the body",
       {kSite, "p", "a\nb\u202Ec\x07", "x\ny\tz\u200B"}, "a bc", std::string(kSite) + "\nx\ny z"},
      {"long text is cut", {kSite, "p", std::string(500, 't'), std::string(5000, 'b')}, std::string(200, 't'),
       std::string(kSite) + "\n" + std::string(1000, 'b')},
  };
  for (const auto& c : cases) {
    DesktopNotice out = desktop_notice(c.notice);
    EXPECT_EQ(out.title, c.title) << c.name;
    EXPECT_EQ(out.body, c.body) << c.name;
    EXPECT_EQ(out.turn_off, std::string("Turn off notices from ") + kSite) << c.name;
    EXPECT_EQ(out.origin, kSite) << c.name;
  }
}

struct Harness {
  Time now{};
  std::vector<DesktopNotice> sent;
  std::set<std::string> off;  // profile + origin
  SiteNotices notices{[this](const DesktopNotice& n) { sent.push_back(n); },
                      [this](const std::string& p, const std::string& o) { return off.count(p + o) > 0; },
                      [this](const std::string& p, const std::string& o) -> Status {
                        off.insert(p + o);
                        return {};
                      },
                      [this] { return now; }, Limit{3, 5000ms}};
  void burst(const std::string& origin, int count, const std::string& profile = "p") {
    for (int i = 0; i < count; ++i) notices.show({origin, profile, "t" + std::to_string(i), "b"});
  }
};

TEST(SiteNoticeLimit, ABurstGetsTheLimitThenMoreOnceTheWindowHasPassed) {
  Harness h;
  h.burst(kSite, 300);
  ASSERT_EQ(h.sent.size(), 3u);
  EXPECT_EQ(h.sent[2].title, "t2");
  h.now += 4999ms;
  h.burst(kSite, 10);
  EXPECT_EQ(h.sent.size(), 3u) << "still inside the window of the first";
  h.now += 1ms;
  h.burst(kSite, 10);
  EXPECT_EQ(h.sent.size(), 6u);
  // A clock set back forgets what it has not reached yet.
  h.now -= 1h;
  h.burst(kSite, 10);
  EXPECT_EQ(h.sent.size(), 9u);
}

TEST(SiteNoticeLimit, EachSiteAndProfileHasItsOwnLimit) {
  Harness h;
  h.burst(kSite, 5);
  h.burst("https://other.example", 5);
  h.burst(kSite, 5, "another profile");
  EXPECT_EQ(h.sent.size(), 9u);
}

TEST(SiteNoticeLimit, NoOriginNoNotice) {
  Harness h;
  h.burst("", 1);
  h.burst("null", 1);
  EXPECT_TRUE(h.sent.empty());
}

TEST(SiteNoticeTurnOff, TurnedOffSiteSendsNothingMoreAndOthersGoOn) {
  Harness h;
  h.burst(kSite, 1);
  h.notices.turn_off("p", kSite);
  h.now += 1h;
  h.burst(kSite, 5);
  h.burst(kSite, 1, "another profile");
  h.burst("https://other.example", 1);
  ASSERT_EQ(h.sent.size(), 3u);
  EXPECT_EQ(h.sent[1].profile_folder, "another profile");
  EXPECT_EQ(h.sent[2].origin, "https://other.example");
}

}  // namespace
}  // namespace talvio::site_notices
