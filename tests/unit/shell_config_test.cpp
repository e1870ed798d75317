#include "shell/config.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "shell/command_table.h"

namespace talvio::shell {
namespace {

TEST(Config, MainWindowAndIdentity) {
  auto config = build_config({"index.html", "chrome_bar.html"}, "/home/u/.local/share");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->identity.product_name, "Talvio");
  EXPECT_EQ(config->identity.version, "1.0.0");
  EXPECT_EQ(config->identity.description, "Talvio \u2014 the free AI-workspace browser");
  EXPECT_EQ(config->app_data_dir, "/home/u/.local/share/app.talvio.Talvio");
  const auto& main = config->main_window;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Talvio Browser");
  EXPECT_EQ(main.inner_size, (platform::Size{1440, 900}));
  EXPECT_EQ(main.min_inner_size, (platform::Size{1024, 640}));
  EXPECT_TRUE(main.decorated);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.transparent || main.keep_above || main.skip_taskbar);
  EXPECT_EQ(config->main_page, "index.html");
}

TEST(Config, FailsWithoutTheMainPage) {
  auto config = build_config({"chrome_bar.html"}, "/home/u/.local/share");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "the main page index.html is not among the built-in files");
}

TEST(Config, BuiltOnAThreadWithAnEightMebibyteStack) {
  size_t stack = 0;
  auto config = build_on_large_stack([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return build_config({"index.html"}, "/data");
  });
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_GE(stack, 8u << 20);
}

TEST(Config, TheTwoStartFailures) {
  auto failed = build_on_large_stack([] { return build_config({}, "/data"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), std::string(kConfigFailurePrefix) + "the main page index.html is not among the built-in files");

  auto thrown = build_on_large_stack([]() -> Result<Config> { throw std::runtime_error("bad table"); });
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error(), std::string(kConfigFailurePrefix) + "bad table");

  // A stack below the system minimum cannot be set up.
  auto no_thread = build_on_large_stack([] { return build_config({"index.html"}, "/data"); }, 1);
  ASSERT_FALSE(no_thread.ok());
  EXPECT_EQ(no_thread.error(), "unable to create thread with 8MiB stack");
}

TEST(CommandTable, EveryBuiltCommandIsOneThePermissionTableKnows) {
  auto table = build_command_table();
  ASSERT_TRUE(table.ok()) << table.error();
  const auto& known = command_names();
  for (const auto& name : table->names()) {
    EXPECT_NE(std::find(known.begin(), known.end(), name), known.end()) << name;
  }
}

TEST(CommandTable, DuplicateNamesAreRefused) {
  CommandTable table;
  ASSERT_TRUE(table.add({"store_read", {}, {}, nullptr}).ok());
  auto again = table.add({"store_read", {}, {}, nullptr});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "command 'store_read' is already in the table");
}

}  // namespace
}  // namespace talvio::shell
