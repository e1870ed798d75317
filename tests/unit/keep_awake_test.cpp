// Which windows sleep when unseen and which the person keeps awake.
#include <gtest/gtest.h>

#include "shell/sleep_setup.h"
#include "windows/keep_awake.h"
#include "windows/notify_choices.h"

namespace talvio::windows {
namespace {

TEST(KeepAwake, ReadFromTheAppState) {
  struct Row {
    const char* name;
    std::string state;
    std::string window;
    bool expected;
  };
  const std::string kept = R"({"favorites":{},"keepAwake":{"chatgpt":true,"gemini":false,"game-snake":true}})";
  const std::vector<Row> rows = {
      {"a tool kept awake", kept, "tool-chatgpt", true},
      {"switched off again", kept, "tool-gemini", false},
      {"not named", kept, "tool-claude-ai", false},
      {"a game window, by its tool id", kept, "tool-game-snake", true},
      {"the browser window", R"({"keepAwake":{"browser":true}})", "browser", false},
      {"the compare window, whatever its name's tail", R"({"keepAwake":{"are":true,"compare":true}})", "compare",
       false},
      {"an old file without the key", R"({"favorites":{}})", "tool-chatgpt", false},
      {"a list, not an object", R"({"keepAwake":["chatgpt"]})", "tool-chatgpt", false},
      {"a value that is not true", R"({"keepAwake":{"chatgpt":"yes"}})", "tool-chatgpt", false},
      {"not JSON", "{\"keepAwake\":", "tool-chatgpt", false},
      {"not an object", "[]", "tool-chatgpt", false},
      {"empty file", "", "tool-chatgpt", false},
  };
  for (const auto& row : rows) EXPECT_EQ(kept_awake(row.state, row.window), row.expected) << row.name;
}

TEST(KeepAwake, ToolGameAndCompareWindowsSleepWhenUnseen) {
  EXPECT_TRUE(sleeps_when_unseen("tool-chatgpt"));
  EXPECT_TRUE(sleeps_when_unseen("compare"));
  EXPECT_TRUE(sleeps_when_unseen("tool-game-snake"));
  EXPECT_FALSE(sleeps_when_unseen("browser"));
  EXPECT_FALSE(sleeps_when_unseen("main"));
  EXPECT_FALSE(sleeps_when_unseen("tool-"));
}

TEST(MemoryCeiling, HalfTheMachineWithinBounds) {
  struct Row {
    unsigned long long machine_mb;
    unsigned limit_mb;
  };
  for (const auto& row : std::vector<Row>{{0, 1024}, {1024, 1024}, {4096, 2048}, {6000, 3000}, {24576, 3072}}) {
    EXPECT_EQ(shell::web_memory_limit_mb(row.machine_mb), row.limit_mb) << row.machine_mb;
  }
  EXPECT_GT(shell::physical_memory_mb(), 0u);
}

}  // namespace
}  // namespace talvio::windows

namespace talvio::windows {
namespace {

TEST(NotifyChoices, ReadFromTheAppState) {
  struct Row {
    const char* name;
    std::string state;
    std::string window;
    std::string page;
    bool expected;
  };
  const std::string links =
      R"({"layout":{"v":2,"left":[],"right":[{"id":"row-1","slots":[)"
      R"({"id":"mine-ab12c","name":"My chat","url":"https://Chat.Example/start","type":"website"},)"
      R"({"id":"other-xy","name":"Other","url":"https://other.example/","type":"website"},null]}]},)"
      R"("notifyWhenDone":{"chatgpt":false,"mine-ab12c":true}})";
  const std::vector<Row> rows = {
      {"a tool by default", R"({"favorites":{}})", "tool-claude-ai", "https://claude.ai/", true},
      {"a tool switched off", links, "tool-chatgpt", "https://chatgpt.com/", false},
      {"an agent or game window by its id", R"({"notifyWhenDone":{"game-x":true}})", "tool-game-x", "", true},
      {"an own link switched on, by the origin of its address", links, "browser", "https://chat.example/c/42", true},
      {"an own link by default", links, "browser", "https://other.example/page", false},
      {"a browser tab of no own link", links, "browser", "https://else.example/", false},
      {"another port is another origin", links, "browser", "https://chat.example:8443/", false},
      {"a value that is not a boolean", R"({"notifyWhenDone":{"chatgpt":"no"}})", "tool-chatgpt", "", true},
      {"a list, not an object", R"({"notifyWhenDone":["chatgpt"]})", "tool-chatgpt", "", true},
      {"not JSON", "{\"notifyWhenDone\":", "tool-chatgpt", "", true},
      {"empty file", "", "browser", "https://chat.example/", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(notify_when_done(row.state, row.window, row.page), row.expected) << row.name;
  }
  EXPECT_EQ(own_link_name(links, "https://chat.example/x"), "My chat");
  EXPECT_EQ(own_link_name(links, "https://else.example/"), "");
}

TEST(NotifyChoices, DoNotDisturb) {
  EXPECT_TRUE(do_not_disturb(R"({"doNotDisturb":true})"));
  EXPECT_FALSE(do_not_disturb(R"({"doNotDisturb":false})"));
  EXPECT_FALSE(do_not_disturb(R"({"favorites":{}})")) << "an old file";
  EXPECT_FALSE(do_not_disturb(R"({"doNotDisturb":"yes"})"));
  EXPECT_FALSE(do_not_disturb("not json"));
}

}  // namespace
}  // namespace talvio::windows
