// Putting a prompt into a tool window's composer: what the composer script
// is given, how its answers are read, and the clipboard and bar notice when
// no composer takes the prompt.
#include <gtest/gtest.h>

#include <future>

#include "chrome/chrome.h"
#include "chrome_test_support.h"
#include "windows/composer_fill.h"
#include "windows/composer_script.h"

namespace talvio::windows {
namespace {

using chrome::testing::ChromeTest;

constexpr const char* kWindow = "tool-chat";
constexpr const char* kTab = "tool-chat-tab-site-1";
const std::string kPrompt = "</script><script>alert(1)</script> \"'` \u05e9";

class ComposerFillTest : public ChromeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(chrome::chrome_open_window(chrome, kWindow, "Talvio \u2014 Chat", "https://chat.example/", "/p/chat"));
  }
  // Off the test's thread, which the fake takes for the main loop.
  Result<FillOutcome> deliver(bool send_at_once) {
    return std::async(std::launch::async, [&] { return deliver_prompt(chrome, kWindow, kPrompt, send_at_once); }).get();
  }
  bool bar_told_to_paste() {
    const auto bar = fake.view(std::string(kWindow) + "-bar");
    if (!bar) return false;
    for (const auto& script : bar->scripts) {
      if (script.find(kBarNoticeEvent) != std::string::npos && script.find(kPasteNotice) != std::string::npos) return true;
    }
    return false;
  }
  struct Seen {
    std::string view, world, body;
    nlohmann::json arguments;
    int calls = 0;
  };
  void answer(Result<nlohmann::json> reply) {
    fake.set_isolated_evaluator([this, reply](const std::string& view, const std::string& world,
                                              const std::string& body, const nlohmann::json& arguments) {
      seen = {view, world, body, arguments, seen.calls + 1};
      return reply;
    });
  }
  Seen seen;
};

TEST_F(ComposerFillTest, ThePromptReachesTheScriptAsAnArgumentInAWorldOfItsOwn) {
  answer(nlohmann::json("filled"));
  auto outcome = deliver(true);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, FillOutcome::Sent);
  EXPECT_EQ(seen.view, kTab);
  EXPECT_EQ(seen.world, kComposerWorld);
  EXPECT_EQ(seen.body, kComposerScript);
  EXPECT_EQ(seen.body.find("alert(1)"), std::string::npos);
  EXPECT_EQ(seen.arguments, (nlohmann::json{{"prompt", kPrompt}}));
  // Sent at once: Enter pressed in the tab as the keyboard would, once.
  EXPECT_EQ(fake.pressed_keys(), std::vector<std::string>{std::string(kTab) + " Return"});
}

TEST_F(ComposerFillTest, EachAnswerOfTheScriptAndWhatThePersonIsLeftWith) {
  struct Case {
    const char* name;
    Result<nlohmann::json> reply;
    bool send_at_once;
    FillOutcome expected;
    bool on_clipboard;
  };
  const std::vector<Case> cases = {
      {"put in", nlohmann::json("filled"), false, FillOutcome::Filled, false},
      {"put in and sent", nlohmann::json("filled"), true, FillOutcome::Sent, false},
      {"no composer", nlohmann::json("none"), true, FillOutcome::NoComposer, true},
      {"not the script's to say it sent", nlohmann::json("sent"), true, FillOutcome::NoComposer, true},
      {"a sign-in page", nlohmann::json("sign-in"), false, FillOutcome::SignIn, true},
      {"an answer it does not know", nlohmann::json(42), false, FillOutcome::NoComposer, true},
      {"the page never lets the script run", fail("the page went away"), false, FillOutcome::NoComposer, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(fake.set_clipboard_text(""));
    answer(c.reply);
    const auto keys_before = fake.pressed_keys().size();
    auto outcome = deliver(c.send_at_once);
    ASSERT_TRUE(outcome) << c.name << ": " << outcome.error();
    EXPECT_EQ(*outcome, c.expected) << c.name;
    EXPECT_EQ(fake.clipboard_text(), c.on_clipboard ? kPrompt : "") << c.name;
    EXPECT_EQ(fake.pressed_keys().size() - keys_before, c.expected == FillOutcome::Sent ? 1u : 0u) << c.name;
  }
  EXPECT_TRUE(bar_told_to_paste());
}

TEST_F(ComposerFillTest, AScriptThatKeepsFailingIsTriedAFewTimesThenTheClipboardTakesOver) {
  answer(fail("the page gave way to the next one"));
  auto outcome = deliver(false);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, FillOutcome::NoComposer);
  EXPECT_EQ(seen.calls, 3);
  EXPECT_EQ(fake.clipboard_text(), kPrompt);
  EXPECT_TRUE(bar_told_to_paste());
}

TEST_F(ComposerFillTest, WaitsForThePageToCommitBeforeLookingForTheComposer) {
  ASSERT_TRUE(fake.navigate(kTab, platform::PageAddress::web("https://chat.example/new")));
  std::string committed_when_run;
  fake.set_isolated_evaluator([&](const std::string&, const std::string&, const std::string&, const nlohmann::json&) {
    committed_when_run = fake.committed_uri(kTab).value();
    return Result<nlohmann::json>(nlohmann::json("filled"));
  });
  auto delivered = std::async(std::launch::async, [&] { return deliver_prompt(chrome, kWindow, kPrompt, false); });
  fake.set_page_uri(kTab, "https://chat.example/new");
  auto outcome = delivered.get();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, FillOutcome::Filled);
  EXPECT_EQ(committed_when_run, "https://chat.example/new");
}

TEST_F(ComposerFillTest, WaitsForAPageStillLoadingOrWithoutItsProcess) {
  struct Case {
    const char* name;
    std::function<void()> hold;
    std::function<void()> release;
  };
  const std::vector<Case> cases = {
      {"loading", [&] { fake.set_page_loading(kTab, true); }, [&] { fake.set_page_loading(kTab, false); }},
      {"its process ended", [&] { fake.fire_web_process_ended(kTab, platform::WebProcessEnd::OnPurpose); },
       [&] { ASSERT_TRUE(fake.reload(kTab)); }},
  };
  for (const auto& c : cases) {
    c.hold();
    bool loading_when_run = true;
    fake.set_isolated_evaluator([&](const std::string&, const std::string&, const std::string&, const nlohmann::json&) {
      loading_when_run = fake.page_loading(kTab).value();
      return Result<nlohmann::json>(nlohmann::json("filled"));
    });
    auto delivered = std::async(std::launch::async, [&] { return deliver_prompt(chrome, kWindow, kPrompt, false); });
    c.release();
    auto outcome = delivered.get();
    ASSERT_TRUE(outcome) << c.name;
    EXPECT_EQ(*outcome, FillOutcome::Filled) << c.name;
    EXPECT_FALSE(loading_when_run) << c.name;
  }
}

TEST_F(ComposerFillTest, AnEnterThatCannotBePressedLeavesThePromptPutIn) {
  answer(nlohmann::json("filled"));
  fake.fail_operation("press_key", "the page went away");
  auto outcome = deliver(true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, FillOutcome::Filled);
  EXPECT_EQ(fake.clipboard_text(), "");
}

TEST_F(ComposerFillTest, AWindowWithoutAPageIsAnError) {
  EXPECT_FALSE(std::async(std::launch::async, [&] { return deliver_prompt(chrome, "tool-none", kPrompt, false); }).get());
  EXPECT_EQ(outcome_name(FillOutcome::Sent), "sent");
  EXPECT_EQ(outcome_name(FillOutcome::NoComposer), "no-composer");
}

TEST_F(ComposerFillTest, RefusesToWaitOnTheMainThread) {
  EXPECT_FALSE(fill_composer(fake, {kTab, kPrompt, false}));
}

}  // namespace
}  // namespace talvio::windows
