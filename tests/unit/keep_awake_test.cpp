// Which windows sleep when unseen and which the person keeps awake.
#include <gtest/gtest.h>

#include "shell/sleep_setup.h"
#include "windows/keep_awake.h"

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
      {"an old file without the key", R"({"favorites":{}})", "tool-chatgpt", false},
      {"a list, not an object", R"({"keepAwake":["chatgpt"]})", "tool-chatgpt", false},
      {"a value that is not true", R"({"keepAwake":{"chatgpt":"yes"}})", "tool-chatgpt", false},
      {"not JSON", "{\"keepAwake\":", "tool-chatgpt", false},
      {"not an object", "[]", "tool-chatgpt", false},
      {"empty file", "", "tool-chatgpt", false},
  };
  for (const auto& row : rows) EXPECT_EQ(kept_awake(row.state, row.window), row.expected) << row.name;
}

TEST(KeepAwake, ToolAndGameWindowsSleepWhenUnseen) {
  EXPECT_TRUE(sleeps_when_unseen("tool-chatgpt"));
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
