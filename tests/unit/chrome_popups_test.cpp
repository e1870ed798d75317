// Pages a site tab's page opens with a click: the tab the engine's view goes
// into, what is refused, and the pop-up closing itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "chrome/popups.h"
#include "chrome_test_support.h"

namespace talvio::chrome::testing {
namespace {

using platform::PopupRequest;

class PopupTest : public ChromeTest {
 protected:
  void SetUp() override {
    ChromeTest::SetUp();
    ASSERT_TRUE(chrome_open_window(chrome, "tool-x", "Talvio \u2014 X", "https://x.example/", "/p/x"));
    // Requests come a second apart unless a test says otherwise, so that the
    // page's budget decides nothing there.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    const auto start = NewWindowBudget::Clock::now();
    state.new_window_budget().set_clock([ticks, start] { return start + std::chrono::seconds(++*ticks); });
  }
  // What the engine does on window.open, on the main loop: ask the opener's
  // handler, make the view; what the handler started runs after that.
  std::optional<platform::WebViewOptions> open(const PopupRequest& request, bool make_view = true) {
    std::promise<void> made;
    std::shared_future<void> main_loop_free = made.get_future().share();
    const auto main_thread = std::this_thread::get_id();
    fake.set_call_hook([main_loop_free, main_thread](const std::string&, const std::string&) {
      if (std::this_thread::get_id() != main_thread) main_loop_free.wait();
    });
    auto options = fake.view("tool-x-tab-site-1")->options.on_popup(request);
    if (options && make_view) {
      EXPECT_TRUE(fake.add_web_view("tool-x", *options));
    }
    made.set_value();
    state.wait_for_threads();
    fake.set_call_hook(nullptr);
    return options;
  }
};

TEST_F(PopupTest, AClickOpensTheActiveTabTheEnginesViewGoesInto) {
  auto popup = open({"https://login.example/authorize?client=x", true});
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->label, "tool-x-tab-site-2");
  EXPECT_EQ(popup->page.value, "https://login.example/authorize?client=x");
  EXPECT_EQ(popup->profile_folder, "/p/x");  // the opener's profile
  EXPECT_EQ(popup->identity, platform::Identity::Site);
  EXPECT_EQ(popup->bounds, (platform::Rect{0, 44, 1200, 756}));
  EXPECT_TRUE(popup->on_popup);  // a pop-up may open its own
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1", "tool-x-tab-site-2"}));
  EXPECT_EQ(entry("tool-x").active, "tool-x-tab-site-2");
  EXPECT_FALSE(fake.view("tool-x-tab-site-1")->visible);
  EXPECT_TRUE(fake.view("tool-x-tab-site-2")->visible);
}

TEST_F(PopupTest, ClosingItselfClosesTheTabAndBringsBackTheOpener) {
  ASSERT_TRUE(chrome_add_tab(chrome, "tool-x", "site", "https://x.example/other"));  // tab 2, active
  ASSERT_TRUE(chrome_activate_tab(chrome, "tool-x", "tool-x-tab-site-1"));
  auto popup = open({"about:blank", true});
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->page.value, "about:blank");  // the opener fills it in
  popup->on_close();
  state.wait_for_threads();
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1", "tool-x-tab-site-2"}));
  EXPECT_FALSE(fake.view("tool-x-tab-site-3"));
  EXPECT_EQ(entry("tool-x").active, "tool-x-tab-site-1");
  EXPECT_TRUE(fake.view("tool-x-tab-site-1")->visible);
  // A second close (the person was quicker) changes nothing.
  popup->on_close();
  state.wait_for_threads();
  EXPECT_EQ(entry("tool-x").active, "tool-x-tab-site-1");
}

TEST_F(PopupTest, RefusedRequestsOpenNothing) {
  const struct {
    const char* name;
    PopupRequest request;
  } cases[] = {
      {"no click", {"https://login.example/", false}},
      {"script address", {"javascript:alert(1)", true}},
      {"other scheme", {"ftp://files.example/", true}},
      {"local page", {"talvio://localhost/index.html", true}},
      {"not an address", {"login", true}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(open(c.request)) << c.name;
  }
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1"}));
  EXPECT_EQ(entry("tool-x").active, "tool-x-tab-site-1");
}

TEST_F(PopupTest, APageOpensAFewASecondAndOnlyWithClicks) {
  // Thirty window.open calls on load, without a click: nothing.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(open({"https://pop.example/", false})) << i;
  EXPECT_EQ(tab_labels("tool-x").size(), 1u);
  // Thirty clicks within one moment: only the page's few a second open.
  const auto moment = NewWindowBudget::Clock::now();
  state.new_window_budget().set_clock([moment] { return moment; });
  std::size_t opened = 0;
  for (int i = 0; i < 30; ++i) opened += open({"https://pop.example/", true}) ? 1 : 0;
  EXPECT_EQ(opened, kMaxNewWindowsPerSecond);
  EXPECT_EQ(tab_labels("tool-x").size(), 1 + kMaxNewWindowsPerSecond);
  // A second later the page may open again.
  state.new_window_budget().set_clock([moment] { return moment + std::chrono::seconds(1); });
  EXPECT_TRUE(open({"https://pop.example/", true}));
}

TEST_F(PopupTest, AFullWindowOpensNothingAndAViewNeverMadeLeavesNoTab) {
  auto lost = open({"https://login.example/", true}, false);  // the engine could not make it
  ASSERT_TRUE(lost);
  EXPECT_EQ(tab_labels("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1"}));
  EXPECT_EQ(entry("tool-x").active, "tool-x-tab-site-1");

  for (int i = 0; i < 19; ++i) ASSERT_TRUE(chrome_add_tab(chrome, "tool-x", "site", "https://x.example/"));
  EXPECT_FALSE(open({"https://login.example/", true}));
  EXPECT_EQ(entry("tool-x").tabs.size(), 20u);
}

}  // namespace
}  // namespace talvio::chrome::testing
