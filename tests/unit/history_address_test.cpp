// What a site tab's address says while its page moves or a load hangs, and
// how far Back goes past the entries a page added on its own.
#include <gtest/gtest.h>

#include "chrome/history_back.h"
#include "chrome/tab_commands.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

using platform::HistoryEntry;

const HistoryEntry kPerson{};
const HistoryEntry kPage{true};
HistoryEntry dropped(bool page_made, const std::string& uri) { return {page_made, true, uri}; }

TEST(BackSteps, PastTheEntriesAPageMadeToThePageBeforeIt) {
  const struct {
    const char* name;
    std::vector<HistoryEntry> entries;  // the current one first
    unsigned steps;
  } cases[] = {
      {"nothing behind", {kPerson}, 0},
      {"no history at all", {}, 0},
      {"from the person's own entry, one", {kPerson, kPage, kPage}, 1},
      {"a flood after a typed address: past it and its page", {kPage, kPage, kPage, kPerson, kPerson}, 4},
      {"a flood on the first page of the tab: back to that page", {kPage, kPage, kPerson}, 2},
      {"one page-made entry, then the page before", {kPage, kPerson, kPerson}, 2},
      {"everything page-made: the first entry", {kPage, kPage, kPage}, 2},
      {"the page before dropped by the engine", {kPage, kPage, dropped(false, "a"), dropped(false, "b")}, 3},
      {"the flooding page itself dropped", {kPage, kPage, dropped(false, "a")}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(back_steps(c.entries), c.steps) << c.name;
}

class HistoryAddressTest : public ChromeTest {};

TEST_F(HistoryAddressTest, BackGoesPastThePageMadeEntriesOrLoadsTheDroppedPage) {
  open_with_tabs("browser", 1);
  const std::string tab = "browser-tab-site-1";
  const struct {
    const char* name;
    std::vector<HistoryEntry> entries;
    std::vector<std::string> calls;
  } cases[] = {
      {"an ordinary entry behind", {kPerson, kPerson}, {"go_back " + tab}},
      {"a flood", {kPage, kPage, kPerson, kPerson}, {"go_back_steps " + tab}},
      {"a flood whose page before was dropped", {kPage, kPage, kPerson, dropped(false, "https://before.example/")},
       {"navigate " + tab}},
  };
  for (const auto& c : cases) {
    fake.set_back_history(tab, c.entries);
    fake.clear_calls();
    ASSERT_TRUE(chrome_site_nav(chrome, "browser", "back", std::nullopt)) << c.name;
    EXPECT_EQ(calls_of({"go_back", "go_back_steps", "navigate"}), c.calls) << c.name;
  }
  EXPECT_EQ(fake.view(tab)->back_steps, std::vector<unsigned>{3});
  EXPECT_EQ(fake.view(tab)->uri, "https://before.example/");
}

TEST_F(HistoryAddressTest, AViewThatCannotTellItsHistoryGoesBackOne) {
  open_with_tabs("browser", 1);
  fake.fail_operation("back_history", "the page in 'browser-tab-site-1' is asleep");
  fake.clear_calls();
  ASSERT_TRUE(go_back_as_meant(fake, "browser-tab-site-1"));
  EXPECT_EQ(calls_of({"go_back", "go_back_steps"}), std::vector<std::string>{"go_back browser-tab-site-1"});
}

TEST_F(HistoryAddressTest, TheListedAddressIsTheCommittedOneWithoutUserInformation) {
  open_with_tabs("browser", 1);
  const std::string tab = "browser-tab-site-1";
  auto listed = [&]() -> std::string {
    auto tabs = chrome_tabs(chrome, "browser");
    return tabs ? (*tabs)[0]["url"].get<std::string>() : "no list";
  };
  // A load that never answers: the page it leaves is the one named.
  ASSERT_TRUE(fake.navigate(tab, platform::PageAddress::web("http://127.0.0.1:9/never")));
  EXPECT_EQ(fake.view(tab)->uri, "http://127.0.0.1:9/never");
  EXPECT_EQ(listed(), "https://one.example/");
  fake.fire_load_committed(tab, "http://accounts.google.com.signin:pw@127.0.0.1:8080/signin");
  EXPECT_EQ(listed(), "http://127.0.0.1:8080/signin");
}

}  // namespace
}  // namespace talvio::chrome::testing
