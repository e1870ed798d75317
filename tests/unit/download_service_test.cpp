// Which downloads a page may start: every one the person clicked for, one of
// its own per view and site, the rest only with the site's permission, asked
// once while the downloads wait; and the run's download list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "downloads/download_service.h"

namespace talvio::downloads {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSite = "http://127.0.0.1:8080";

// The view and the origin are parameters because the free download is counted per pair of them.
// The final false marks the request as not clicked for.
DownloadRequest automatic(const std::string& view = "tab-1", const std::string& origin = kSite) {
  return {"f.bin", origin, "p", view, "browser", "Talvio", false};
}

// Runs the gate against an in-memory memory of sites and collects its questions instead of
// answering them. Both callbacks capture this, so an Asker must stay where it was built and not be
// copied or moved.
struct Asker {
  std::map<std::string, bool> remembered;  // by origin
  std::vector<std::pair<DownloadRequest, std::function<void(bool)>>> asked;
  AutomaticDownloads gate{[this](const std::string&, const std::string& origin) -> std::optional<bool> {
                            auto it = remembered.find(origin);
                            // A missing entry and a remembered false are different answers: the
                            // first leaves the gate to its own rules, the second blocks the site.
                            return it == remembered.end() ? std::nullopt : std::optional<bool>(it->second);
                          },
                          [this](const DownloadRequest& r, std::function<void(bool)> done) {
                            asked.emplace_back(r, std::move(done));
                          }};
  // Whether the request may go: true, false, or nullopt while asked.
  std::optional<bool> decide(const DownloadRequest& r) {
    // An answer given during the call lands here; if none comes, the value stays empty. The
    // callback refers to this local, so answers kept in asked must not be called once decide() has
    // returned.
    std::optional<bool> out;
    gate.decide(r, [] {}, [&out](bool allow) { out = allow; });
    return out;
  }
};

TEST(AutomaticDownloads, OneFreePerViewAndSiteThenAsked) {
  struct Case {
    const char* name;
    std::map<std::string, bool> remembered;
    std::vector<DownloadRequest> earlier;  // decided before
    DownloadRequest request;
    std::optional<bool> expected;          // nullopt: the person is asked
  };
  DownloadRequest clicked = automatic();
  clicked.user_gesture = true;
  // An empty view marks the program's own download. Its row pairs it with a blocked site to show
  // that the block does not apply to it.
  DownloadRequest program = automatic("");
  const Case cases[] = {
      {"the first of its own goes", {}, {}, automatic(), true},
      {"the second is asked", {}, {automatic()}, automatic(), std::nullopt},
      {"a click always goes", {}, {automatic(), automatic()}, clicked, true},
      {"clicks do not use up the free one", {}, {clicked, clicked}, automatic(), true},
      {"the program's own goes", {{kSite, false}}, {}, program, true},
      {"another view has its own", {}, {automatic()}, automatic("tab-2"), true},
      {"another site has its own", {}, {automatic()}, automatic("tab-1", "https://b.example"), true},
      {"a blocked site gets not even one", {{kSite, false}}, {}, automatic(), false},
      {"an allowed site is not asked", {{kSite, true}}, {automatic(), automatic()}, automatic(), true},
      {"no origin: refused", {}, {}, automatic("tab-1", "null"), false},
  };
  for (const auto& c : cases) {
    Asker asker;
    asker.remembered = c.remembered;
    for (const auto& r : c.earlier) asker.decide(r);
    // Taken after the earlier requests so that their questions do not count. In the click row the
    // first automatic download goes free and the second is asked, so this is 1 and the click must
    // add nothing.
    const size_t asked_before = asker.asked.size();
    EXPECT_EQ(asker.decide(c.request), c.expected) << c.name;
    // A question is expected exactly when the outcome is still open. Refusals, such as the one for
    // the origin "null", must come without asking.
    EXPECT_EQ(asker.asked.size() - asked_before, c.expected ? 0u : 1u) << c.name;
  }
}

// Answers are held back in waiting_ so that a test decides when, and in which order, the person
// replies. The setup's callbacks capture the fixture, which outlives the service each test creates
// locally.
class DownloadServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("talvio-dls-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  DownloadService::Setup setup() {
    return {folder_, {}, [this](const Notice& n) { notices_.push_back(n); }, nullptr,
            [this](const DownloadRequest&, std::function<void(bool)> done) { waiting_.push_back(std::move(done)); }};
  }
  static std::vector<std::string> states(const DownloadService& service) {
    std::vector<std::string> out;
    for (const auto& entry : service.list()) out.push_back(entry.name + " " + state_name(entry.state));
    return out;
  }

  fs::path folder_;
  std::vector<Notice> notices_;
  std::vector<std::function<void(bool)>> waiting_;
};

TEST_F(DownloadServiceTest, DownloadsWaitForTheAnswerAndTheListFollowsEach) {
  DownloadService service(setup());
  std::vector<Result<Reservation>> started;
  // Results are stored in the order in which they arrive, so an index into started follows the
  // answers and not the requests.
  auto keep = [&](Result<Reservation> r) { started.push_back(std::move(r)); };
  DownloadRequest first = automatic();
  first.suggested = "one.bin";
  // This uses up the one free download of tab-1 on this site and is answered within the call. The
  // two that follow share its view and site, so they have to wait.
  service.request(first, keep);
  ASSERT_EQ(started.size(), 1u);
  ASSERT_TRUE(started[0]);
  std::ofstream(started[0]->partial) << "x";
  ASSERT_TRUE(service.finished(started[0]->id));

  DownloadRequest second = automatic();
  second.suggested = "two.bin";
  service.request(second, keep);
  DownloadRequest third = automatic();
  third.suggested = "three.bin";
  service.request(third, keep);
  EXPECT_EQ(started.size(), 1u) << "both wait for the person";
  EXPECT_EQ(states(service), (std::vector<std::string>{"one.bin complete", "two.bin waiting", "three.bin waiting"}));
  ASSERT_EQ(waiting_.size(), 2u);
  // Allowing the first question starts two.bin; refusing the second hands its caller an error
  // instead of staying silent, so started grows to three.
  waiting_[0](true);
  waiting_[1](false);
  ASSERT_EQ(started.size(), 3u);
  EXPECT_TRUE(started[1]);
  EXPECT_FALSE(started[2]);
  EXPECT_EQ(states(service), (std::vector<std::string>{"one.bin complete", "two.bin running", "three.bin blocked"}));
  EXPECT_EQ(service.list()[0].path, folder_ / "one.bin");
  EXPECT_EQ(service.list()[0].origin, kSite);
  // The single notice belongs to one.bin: two.bin is still running at this point.
  EXPECT_EQ(notices_.size(), 1u) << "a blocked download gives no notice";

  // Only the running entry changes, to failed; finished and blocked entries keep their state in
  // the list.
  service.abandon_all();
  EXPECT_EQ(states(service), (std::vector<std::string>{"one.bin complete", "two.bin failed", "three.bin blocked"}));
  EXPECT_FALSE(fs::exists(started[1]->partial));
}

}  // namespace
}  // namespace talvio::downloads
