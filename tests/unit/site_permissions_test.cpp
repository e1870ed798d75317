// Site permission questions and remembered answers, on real profile folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "site_permissions/site_permissions.h"

namespace talvio::site_permissions {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Talvio \u2014 Chat <b>Tool</b>";

TEST(SitePermissionQuestion, TextsAndRefusals) {
  struct Case {
    const char* name;
    Request request;
    std::optional<std::string> message;  // nothing: denied without asking
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"microphone in a tool window", {{"microphone"}, "https://a.example", "/p", "tool-chat", kTitle},
       "https://a.example wants to use your microphone.", "Asked in the tool window \u201c" "Chat <b>Tool</b>\u201d."},
      {"microphone and camera together", {{"camera", "microphone"}, "https://a.example", "/p", "browser", "Talvio"},
       "https://a.example wants to use your microphone and camera.", "Asked in a browser tab."},
      {"screen", {{"screen"}, "http://127.0.0.1:8080", "/p", "browser", "Talvio"},
       "http://127.0.0.1:8080 wants to share your screen.", "Asked in a browser tab."},
      {"notifications", {{"notifications"}, "https://a.example", "/p", "browser", "Talvio"},
       "https://a.example wants to show notifications.", "Asked in a browser tab."},
      {"location and clipboard", {{"location", "clipboard-read"}, "https://a.example", "/p", "browser", "Talvio"},
       "https://a.example wants to know your location and read your clipboard.", "Asked in a browser tab."},
      {"tool label without the tool title", {{"camera"}, "https://a.example", "/p", "tool-x", "Other"},
       "https://a.example wants to use your camera.", "Asked in a browser tab."},
      {"unknown kind denied", {{""}, "https://a.example", "/p", "browser", "Talvio"}, std::nullopt, ""},
      {"unknown among known denied", {{"microphone", "pointer-lock"}, "https://a.example", "/p", "b", ""},
       std::nullopt, ""},
      {"no kind denied", {{}, "https://a.example", "/p", "browser", "Talvio"}, std::nullopt, ""},
      {"several downloads", {{"automatic-downloads"}, "http://127.0.0.1:8080", "/p", "browser", "Talvio"},
       "This site wants to download several files", "http://127.0.0.1:8080\nAsked in a browser tab."},
      {"opaque origin denied", {{"microphone"}, "null", "/p", "browser", "Talvio"}, std::nullopt, ""},
      {"empty origin denied", {{"microphone"}, "", "/p", "browser", "Talvio"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto question = question_for(c.request);
    ASSERT_EQ(question.has_value(), c.message.has_value()) << c.name;
    if (!question) continue;
    EXPECT_EQ(question->message, *c.message) << c.name;
    EXPECT_EQ(question->detail, c.detail) << c.name;
  }
}

class SitePermissionStore : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("talvio-perm-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path profile(const std::string& name) const { return root_ / "profiles" / name; }
  fs::path root_;
};

TEST_F(SitePermissionStore, AnswersAreKeptPerOriginAndSurviveReload) {
  const fs::path file = profile("a") / kRememberedFile;
  RememberedAnswers answers(file);
  answers.load();
  ASSERT_TRUE(answers.remember("https://x.example", {Permission::Microphone}, false));
  ASSERT_TRUE(answers.remember("https://y.example", {Permission::Microphone, Permission::Camera}, true));
  EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));

  RememberedAnswers reloaded(file);
  reloaded.load();
  EXPECT_EQ(reloaded.answer("https://x.example", {Permission::Microphone}), std::optional<bool>(false));
  EXPECT_EQ(reloaded.answer("https://x.example", {Permission::Camera}), std::nullopt);
  EXPECT_EQ(reloaded.answer("https://x.example", {Permission::Camera, Permission::Microphone}),
            std::optional<bool>(false)) << "one denied kind denies the request";
  EXPECT_EQ(reloaded.answer("https://y.example", {Permission::Camera}), std::optional<bool>(true));
  EXPECT_EQ(reloaded.answer("https://y.example", {Permission::Camera, Permission::Screen}), std::nullopt)
      << "allowed only when every kind was allowed";
  EXPECT_EQ(reloaded.answer("https://z.example", {Permission::Camera}), std::nullopt);
}

TEST_F(SitePermissionStore, UnreadableFileIsKeptAsideAndNotTrusted) {
  const fs::path file = profile("a") / kRememberedFile;
  for (const std::string& text : {std::string("{not json"),
                                  std::string(R"({"origins":{"https://x.example":{"microphone":"yes"}}})"),
                                  std::string(R"({"origins":{"https://x.example":{"rootkit":"allow"}}})")}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    RememberedAnswers answers(file);
    answers.load();
    EXPECT_EQ(answers.answer("https://x.example", {Permission::Microphone}), std::nullopt) << text;
    EXPECT_FALSE(fs::exists(file)) << text;
    std::ifstream aside(file.string() + ".unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
  }
}

TEST_F(SitePermissionStore, BrokerAsksOnceWhenRememberedAndPerProfile) {
  std::vector<Question> asked;
  Answer next{false, true};
  PermissionBroker broker([&](const Question& q, std::function<void(Answer)> reply) {
    asked.push_back(q);
    reply(next);
  });
  auto decide = [&](const std::string& profile_name, std::vector<std::string> kinds) {
    std::optional<bool> outcome;
    broker.decide({std::move(kinds), "https://x.example", profile(profile_name).string(), "tool-a", "Talvio \u2014 A", "tool-a-view"},
                  [&](bool allow) { outcome = allow; });
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(true);
  };
  EXPECT_FALSE(decide("a", {"microphone"}));  // asked: deny, remember
  EXPECT_FALSE(decide("a", {"microphone"}));  // remembered
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].tool_name, std::optional<std::string>("A"));

  next = {true, false};
  EXPECT_TRUE(decide("b", {"microphone"}));  // another profile is asked again
  EXPECT_TRUE(decide("b", {"microphone"}));  // not remembered: asked again
  EXPECT_EQ(asked.size(), 3u);

  EXPECT_FALSE(decide("b", {"pointer-lock"}));  // unknown: denied without asking
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(fs::exists(profile("a") / kRememberedFile));
  EXPECT_FALSE(fs::exists(profile("b") / kRememberedFile));
}

// Asked with Allow / Block once per site: the answer is kept without a
// "remember" choice, and can be read and set without a question.
TEST_F(SitePermissionStore, SeveralDownloadsAreAskedOncePerSiteAndKept) {
  std::vector<Question> asked;
  PermissionBroker broker([&](const Question& q, std::function<void(Answer)> reply) {
    asked.push_back(q);
    reply({false, false});
  });
  const std::string folder = profile("a").string();
  for (int i = 0; i < 3; ++i) {
    std::optional<bool> outcome;
    broker.decide({{"automatic-downloads"}, "http://127.0.0.1:8080", folder, "browser", "Talvio", "tab-" + std::to_string(i)},
                  [&](bool allow) { outcome = allow; });
    EXPECT_EQ(outcome, std::optional<bool>(false)) << i;
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].deny_label, "Block");
  EXPECT_FALSE(asked[0].offer_remember);
  EXPECT_EQ(broker.remembered(folder, "http://127.0.0.1:8080", Permission::AutomaticDownloads), false);
  PermissionBroker later(nullptr);
  EXPECT_EQ(later.remembered(folder, "http://127.0.0.1:8080", Permission::AutomaticDownloads), false) << "kept on disk";
  EXPECT_EQ(later.remembered(folder, "http://127.0.0.1:8080", Permission::Notifications), std::nullopt);
  ASSERT_TRUE(later.remember(folder, "http://127.0.0.1:8080", Permission::Notifications, false));
  EXPECT_EQ(PermissionBroker(nullptr).remembered(folder, "http://127.0.0.1:8080", Permission::Notifications), false);
}

TEST_F(SitePermissionStore, BrokerWithoutAskerDenies) {
  PermissionBroker broker(nullptr);
  std::optional<bool> outcome;
  broker.decide({{"microphone"}, "https://x.example", profile("a").string(), "browser", "Talvio", "tab-1"},
                [&](bool allow) { outcome = allow; });
  EXPECT_EQ(outcome, std::optional<bool>(false));
}

TEST_F(SitePermissionStore, APageOnItsWayOutIsDeniedWithoutAQuestionOrItsRememberedAllow) {
  int asked = 0;
  PermissionBroker broker([&](const Question&, std::function<void(Answer)> reply) {
    ++asked;
    reply({true, true});
  });
  std::optional<bool> outcome;
  Request request{{"microphone"}, "https://x.example", profile("a").string(), "browser", "Talvio", "browser-tab-site-1"};
  broker.decide(request, [&](bool allow) { outcome = allow; });  // asked: allow, remember
  ASSERT_EQ(outcome, std::optional<bool>(true));
  request.page_leaving = true;
  broker.decide(request, [&](bool allow) { outcome = allow; });
  EXPECT_EQ(outcome, std::optional<bool>(false));
  EXPECT_EQ(asked, 1);
}

TEST_F(SitePermissionStore, RepeatsWhileAQuestionWaitsShareItsAnswer) {
  std::vector<std::function<void(Answer)>> replies;
  PermissionBroker broker([&](const Question&, std::function<void(Answer)> reply) { replies.push_back(reply); });
  std::vector<std::string> outcomes;
  auto ask = [&](const std::string& view, const std::string& origin, std::vector<std::string> kinds) {
    broker.decide({std::move(kinds), origin, profile("a").string(), "browser", "Talvio", view},
                  [&outcomes, view, origin](bool allow) { outcomes.push_back(view + " " + origin + (allow ? " yes" : " no")); });
  };
  for (int i = 0; i < 50; ++i) ask("tab-1", "https://x.example", {"microphone"});  // a flood of one question
  ask("tab-1", "https://x.example", {"camera"});                                     // another kind
  ask("tab-2", "https://x.example", {"microphone"});                                 // another view
  ask("tab-1", "https://y.example", {"microphone"});                                 // another origin
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_TRUE(outcomes.empty());
  replies[0]({true, false});
  ASSERT_EQ(outcomes.size(), 50u);
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome, "tab-1 https://x.example yes");
  replies[2]({false, false});
  EXPECT_EQ(outcomes.back(), "tab-2 https://x.example no");
  // Answered: the next request is a question of its own again.
  ask("tab-1", "https://x.example", {"microphone"});
  EXPECT_EQ(replies.size(), 5u);
}

}  // namespace
}  // namespace talvio::site_permissions
