/*
 * Checks what a drop of links, files or text leads to, first as a decision and then as real
 * changes to windows and tabs. The table test hands dropped items to plan_drop and compares the
 * plan it returns, with no window system involved. The fixture tests install the drop handler in a
 * fake window system, fire drops at it and read the resulting tabs and views. They wait for the
 * state's threads before looking, since the outcome may not be there when fire_drop returns.
 */
#include "shell/dropped_links.h"

#include <gtest/gtest.h>

#include "chrome/chrome.h"
#include "platform/fake/fake_window_system.h"

namespace talvio::shell {
namespace {

using Kind = DropPlan::Kind;

// The view label comes before the window label, and both are strings, so a swap would compile.
// Text defaults to empty because most rows carry links.
platform::DroppedItems dropped(std::string view, std::string window, std::vector<std::string> uris,
                               std::string text = "") {
  return {std::move(view), std::move(window), std::move(uris), std::move(text)};
}

TEST(DroppedLinks, WhatADropOpens) {
  struct Case {
    const char* name;
    platform::DroppedItems drop;
    Kind kind;
    // Empty unless the plan is a new tab: opening in the browser names no window, and a refusal
    // has neither window nor address.
    std::string window;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"link on a top bar", dropped("browser-bar", "browser", {"https://a.example/x"}), Kind::NewSiteTab, "browser",
       "https://a.example/x"},
      {"link on a tool's home tab", dropped("tool-chat-tab-home-3", "tool-chat", {"http://b.example"}),
       Kind::NewSiteTab, "tool-chat", "http://b.example/"},
      {"text address on a top bar", dropped("tool-x-bar", "tool-x", {}, "  https://c.example/p \nsecond line"),
       Kind::NewSiteTab, "tool-x", "https://c.example/p"},
      {"link on the dashboard", dropped("main", "main", {"https://d.example/"}), Kind::OpenInBrowser, "",
       "https://d.example/"},
      {"only the first of several links", dropped("browser-bar", "browser", {"https://1.example/", "https://2.example/"}),
       Kind::NewSiteTab, "browser", "https://1.example/"},
      {"a file", dropped("browser-bar", "browser", {"file:///home/me/notes.txt"}), Kind::Refuse, "", ""},
      {"a file among links", dropped("main", "main", {"file:///etc/passwd", "https://e.example/"}), Kind::Refuse, "", ""},
      {"script", dropped("browser-bar", "browser", {}, "javascript:alert(1)"), Kind::Refuse, "", ""},
      {"our own scheme", dropped("browser-bar", "browser", {"talvio://localhost/index.html"}), Kind::Refuse, "", ""},
      {"data", dropped("main", "main", {}, "data:text/html,<p>x</p>"), Kind::Refuse, "", ""},
      {"plain words", dropped("main", "main", {}, "hello world"), Kind::Refuse, "", ""},
      {"nothing", dropped("main", "main", {}, ""), Kind::Refuse, "", ""},
      {"on the panel", dropped("panel", "panel", {"https://f.example/"}), Kind::Refuse, "", ""},
      {"on a site tab", dropped("browser-tab-site-1", "browser", {"https://g.example/"}), Kind::Refuse, "", ""},
      {"another window's bar label", dropped("tool-x-bar", "browser", {"https://h.example/"}), Kind::Refuse, "", ""},
  };
  for (const auto& c : cases) {
    DropPlan plan = plan_drop(c.drop);
    // The refusal text is printed on a mismatch, as it tells why an expected tab was turned down.
    EXPECT_EQ(plan.kind, c.kind) << c.name << ": " << plan.refusal;
    EXPECT_EQ(plan.window_label, c.window) << c.name;
    EXPECT_EQ(plan.address, c.address) << c.name;
    if (c.kind == Kind::Refuse) {
      // A refusal must carry a reason; its wording is left open here.
      EXPECT_FALSE(plan.refusal.empty()) << c.name;
    }
  }
}

class DropHandlerTest : public ::testing::Test {
 protected:
  // Opens one tool window, whose first site tab takes number 1. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    fake.set_drop_handler(drop_handler(chrome));
    ASSERT_TRUE(chrome::chrome_open_window(chrome, "tool-x", "Talvio \u2014 X", "https://x.example/", "/p/x"));
  }

  // Copies the labels while the lock is held, so the caller compares them after it is released.
  std::vector<std::string> tabs(const std::string& window) {
    std::vector<std::string> out;
    auto entries = state.entries().lock();
    for (const auto& tab : (*entries)->at(window).tabs) out.push_back(tab.label);
    return out;
  }

  platform::FakeWindowSystem fake;
  chrome::ChromeState state;
  // Declared after the two members it is built from: members are constructed in this order and
  // destroyed in reverse.
  chrome::Chrome chrome{fake, state};
};

TEST_F(DropHandlerTest, ALinkOnATopBarBecomesASiteTabOfThatWindow) {
  fake.fire_drop(dropped("tool-x-bar", "tool-x", {"https://dropped.example/"}));
  state.wait_for_threads();
  // The dropped link is added behind the tab from SetUp and takes the next number.
  EXPECT_EQ(tabs("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1", "tool-x-tab-site-2"}));
  EXPECT_EQ(fake.view("tool-x-tab-site-2")->uri, "https://dropped.example/");
  // The new tab shares the profile folder that SetUp gave the window.
  EXPECT_EQ(fake.view("tool-x-tab-site-2")->options.profile_folder, "/p/x");
  EXPECT_EQ(fake.view("tool-x-bar")->uri, "talvio://localhost/chrome_bar.html");  // the bar stays
}

TEST_F(DropHandlerTest, ALinkOnTheDashboardOpensInTheBrowserWindow) {
  fake.fire_drop(dropped("main", "main", {"https://dropped.example/"}));
  state.wait_for_threads();
  // SetUp opens no browser window, so the drop has to create it, and the link is its first tab.
  EXPECT_EQ(tabs("browser"), (std::vector<std::string>{"browser-tab-site-1"}));
  EXPECT_EQ(fake.view("browser-tab-site-1")->uri, "https://dropped.example/");
}

TEST_F(DropHandlerTest, RefusedDropsOpenNothing) {
  fake.fire_drop(dropped("tool-x-bar", "tool-x", {"file:///etc/passwd"}));
  fake.fire_drop(dropped("panel", "panel", {"https://dropped.example/"}));
  // Needed for refusals as well: without the wait, a tab opened late would go unnoticed.
  state.wait_for_threads();
  EXPECT_EQ(tabs("tool-x"), (std::vector<std::string>{"tool-x-tab-site-1"}));
  EXPECT_FALSE(fake.window_exists("browser"));
}

}  // namespace
}  // namespace talvio::shell
