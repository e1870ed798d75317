#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "platform/fake/fake_window_system.h"
#include "shell/command_table.h"

namespace talvio::shell {
namespace {

using platform::BridgeCall;
using platform::BridgeOutcome;

const std::string kLocalPage = "talvio://localhost/index.html";

BridgeCall command_call(std::string name, std::string args, std::string view = "main", std::string window = "main",
                        std::string uri = kLocalPage) {
  return {BridgeCall::Kind::Command, std::move(name), std::move(args), std::move(view), std::move(window),
          std::move(uri)};
}

// The same call, made while the view has started a load that has not committed.
BridgeCall while_loading(BridgeCall call) {
  call.navigation_pending = true;
  return call;
}

BridgeCall window_call(std::string name, std::string view, std::string window) {
  return {BridgeCall::Kind::WindowOperation, std::move(name), "", std::move(view), std::move(window),
          "talvio://localhost/chrome_bar.html"};
}

// Handlers under real command names, recording what reached them.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<nlohmann::json> args;
  std::vector<std::string> callers;

  Handler record(std::string name, Result<OrderedJson> answer = OrderedJson(nullptr)) {
    return [this, name, answer](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(name);
      nlohmann::json seen = nlohmann::json::object();
      for (const char* key : {"url", "kind", "tool", "contents", "expected", "extra"}) {
        if (args.has(key)) seen[key] = args.get(key);
      }
      this->args.push_back(seen);
      callers.push_back(context.window_label + "/" + context.view_label + "@" + context.app.app_data_dir.string());
      return answer;
    };
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.size();
  }
};

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    platform::WindowOptions main;
    main.label = "main";
    platform::WindowOptions browser;
    browser.label = "browser";
    browser.decorated = false;
    EXPECT_TRUE(windows.create_window(main).ok());
    EXPECT_TRUE(windows.create_window(browser).ok());
    add(Command{"open_browser", {}, {{"url", ArgType::String, true, {}}}, recorder.record("open_browser")});
    add(Command{"chrome_tab_new", {},
                {{"kind", ArgType::String, true, {}}, {"url", ArgType::String, false, {}}},
                recorder.record("chrome_tab_new", OrderedJson("browser-tab-site-4"))});
    add(Command{"open_tool_window", {},
                {{"tool",
                  ArgType::Object,
                  true,
                  {{"id", ArgType::String, true, {}}, {"name", ArgType::String, true, {}}, {"url", ArgType::String, true, {}}}}},
                recorder.record("open_tool_window")});
    add(Command{"store_write", {}, {{"contents", ArgType::String, true, {}}, {"expected", ArgType::String, false, {}}},
                recorder.record("store_write", fail("store_write refused: contents are not valid JSON"))});
    add(Command{"store_read", {}, {}, [](const CommandContext&, const Args&) -> Result<OrderedJson> {
                  throw std::runtime_error("disk on fire");
                }});
  }

  void add(Command command) { ASSERT_TRUE(table.add(std::move(command)).ok()); }

  BridgeOutcome call(const BridgeCall& bridge_call) {
    auto answer = std::make_shared<std::promise<BridgeOutcome>>();
    auto replies = std::make_shared<std::atomic<int>>(0);
    dispatcher.handle(bridge_call, [answer, replies](BridgeOutcome outcome) {
      if (replies->fetch_add(1) == 0) answer->set_value(std::move(outcome));
    });
    auto outcome = answer->get_future().get();
    pool.stop();  // all tasks done: a second reply would have shown by now
    EXPECT_EQ(replies->load(), 1);
    return outcome;
  }

  platform::FakeWindowSystem windows;
  AppContext app{"/data/app.talvio.Talvio", windows};
  PermissionTable permissions = default_permission_table();
  CommandTable table;
  WorkerPool pool{2, 64};
  Dispatcher dispatcher{app, permissions, table, pool};
  Recorder recorder;
};

TEST(DecodeArgs, Cases) {
  Command open_browser{"open_browser", {}, {{"url", ArgType::String, true, {}}}, nullptr};
  Command tab_new{"chrome_tab_new", {}, {{"kind", ArgType::String, true, {}}, {"url", ArgType::String, false, {}}}, nullptr};
  Command tool{"open_tool_window",
               {},
               {{"tool",
                 ArgType::Object,
                 true,
                 {{"id", ArgType::String, true, {}}, {"name", ArgType::String, true, {}}, {"url", ArgType::String, true, {}}}}},
               nullptr};
  struct Case {
    const char* name;
    const Command* command;
    const char* args;
    const char* error;  // nullptr: decodes
  };
  const std::vector<Case> cases = {
      {"missing required", &open_browser, R"({})", "open_browser: missing required argument 'url'"},
      {"no arguments at all", &open_browser, "", "open_browser: missing required argument 'url'"},
      {"wrong type", &open_browser, R"({"url":5})", "open_browser: argument 'url' must be a string, not number"},
      {"required null", &open_browser, R"({"url":null})", "open_browser: argument 'url' must be a string, not null"},
      {"not JSON", &open_browser, R"({"url":)", "open_browser: arguments are not valid JSON"},
      {"not an object", &open_browser, R"(["https://a.example/"])",
       "open_browser: arguments must be an object, not array"},
      {"unknown member ignored", &open_browser, R"({"url":"https://a.example/","extra":[1]})", nullptr},
      {"optional left out", &tab_new, R"({"kind":"site"})", nullptr},
      {"optional null", &tab_new, R"({"kind":"home","url":null})", nullptr},
      {"optional wrong type", &tab_new, R"({"kind":"site","url":false})",
       "chrome_tab_new: argument 'url' must be a string, not boolean"},
      {"nested member missing", &tool, R"({"tool":{"id":"a","name":"A"}})",
       "open_tool_window: missing required argument 'tool.url'"},
      {"nested wrong type", &tool, R"({"tool":{"id":1,"name":"A","url":"u"}})",
       "open_tool_window: argument 'tool.id' must be a string, not number"},
      {"object expected", &tool, R"({"tool":"chat"})", "open_tool_window: argument 'tool' must be an object, not string"},
      {"nested complete", &tool, R"({"tool":{"id":"a","name":"A","url":"https://a.example/","emoji":"x"}})", nullptr},
  };
  for (const auto& c : cases) {
    auto args = decode_args(*c.command, c.args);
    if (c.error) {
      ASSERT_FALSE(args.ok()) << c.name;
      EXPECT_EQ(args.error(), c.error) << c.name;
    } else {
      EXPECT_TRUE(args.ok()) << c.name << ": " << (args.ok() ? "" : args.error());
    }
  }
}

TEST(DecodeArgs, AbsentOptionalsAndUnknownMembersAreNotPassedOn) {
  Command tab_new{"chrome_tab_new", {}, {{"kind", ArgType::String, true, {}}, {"url", ArgType::String, false, {}}}, nullptr};
  for (const char* text : {R"({"kind":"home"})", R"({"kind":"home","url":null,"other":1})"}) {
    auto args = decode_args(tab_new, text);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(args->string("kind"), "home");
    EXPECT_FALSE(args->has("url"));
    EXPECT_FALSE(args->optional_string("url").has_value());
    EXPECT_FALSE(args->has("other"));
  }
}

TEST_F(DispatchTest, AllowedCallRunsItsHandlerWithTheCallersContext) {
  auto outcome = call(command_call("chrome_tab_new", R"({"kind":"site","url":null})", "browser-bar", "browser",
                                   "talvio://localhost/chrome_bar.html"));
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, "browser-tab-site-4");
  ASSERT_EQ(recorder.count(), 1u);
  EXPECT_EQ(recorder.args[0], (nlohmann::json{{"kind", "site"}}));
  EXPECT_EQ(recorder.callers[0], "browser/browser-bar@/data/app.talvio.Talvio");
}

TEST_F(DispatchTest, RejectionsNeverReachAHandler) {
  struct Case {
    const char* name;
    BridgeCall call;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"unknown command", command_call("nope", "{}"), "unknown command 'nope'"},
      {"case differs", command_call("Open_Browser", R"({"url":"x"})"), "unknown command 'Open_Browser'"},
      {"allowed but not built", command_call("focus_window", R"({"label":"main"})"), "unknown command 'focus_window'"},
      {"top bar writes the store", command_call("store_write", R"({"contents":"{}"})", "browser-bar", "browser"),
       "command 'store_write' is not allowed for this page"},
      {"site tab", command_call("open_browser", R"({"url":"https://a.example/"})", "browser-tab-site-1", "browser"),
       "command 'open_browser' is not allowed for this page"},
      {"main window showing a website",
       command_call("open_browser", R"({"url":"https://a.example/"})", "main", "main", "https://evil.example/"),
       "command 'open_browser' is not allowed for this page"},
      {"bad arguments", command_call("open_browser", R"({"url":1})"),
       "open_browser: argument 'url' must be a string, not number"},
      {"malformed arguments", command_call("open_browser", "{\"url\""), "open_browser: arguments are not valid JSON"},
      {"window button from the dashboard", window_call("close", "main", "main"),
       "window operation 'close' is not allowed for this page"},
      {"main window before its page committed", command_call("store_read", "", "main", "main", ""),
       "command 'store_read' is not allowed for this page"},
      {"dashboard while a load is pending", while_loading(command_call("store_write", R"({"contents":"{}"})")),
       "command 'store_write' is not allowed for this page"},
      {"top bar while a load is pending", while_loading(window_call("close", "browser-bar", "browser")),
       "window operation 'close' is not allowed for this page"},
      {"unknown command while a load is pending", while_loading(command_call("nope", "{}")),
       "command 'nope' is not allowed for this page"},
  };
  for (const auto& c : cases) {
    WorkerPool local_pool{1, 8};
    Dispatcher local{app, permissions, table, local_pool};
    std::promise<BridgeOutcome> answer;
    local.handle(c.call, [&](BridgeOutcome outcome) { answer.set_value(std::move(outcome)); });
    auto outcome = answer.get_future().get();
    local_pool.stop();
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
  EXPECT_EQ(recorder.count(), 0u);
  EXPECT_EQ(windows.calls(), (std::vector<std::string>{"create_window main", "create_window browser"}));
}

TEST_F(DispatchTest, HandlerErrorsAndExceptionsBecomeErrorStrings) {
  auto refused = call(command_call("store_write", R"({"contents":"nope"})"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "store_write refused: contents are not valid JSON");
}

TEST_F(DispatchTest, AThrowingHandlerDoesNotTakeTheProgramDown) {
  auto outcome = call(command_call("store_read", ""));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "store_read: disk on fire");
}

TEST_F(DispatchTest, HugeArgumentsAndNamesAreTurnedAwayBeforeParsing) {
  WorkerPool local_pool{1, 8};
  Dispatcher local{app, permissions, table, local_pool, DispatchLimits{.max_args_bytes = 1024}};
  std::vector<BridgeOutcome> outcomes;
  auto keep = [&](BridgeOutcome outcome) { outcomes.push_back(std::move(outcome)); };
  local.handle(command_call("store_write", R"({"contents":")" + std::string(4096, 'x') + "\"}"), keep);
  local.handle(command_call(std::string(100000, 'a'), "{}"), keep);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].error, "store_write: arguments too large");
  EXPECT_EQ(outcomes[1].error, "unknown command '" + std::string(100, 'a') + "...'");
  EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(DispatchTest, AFloodFromOnePageIsRejectedCleanlyAndEveryCallIsAnswered) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  CommandTable slow;
  ASSERT_TRUE(slow.add({"open_browser", {}, {{"url", ArgType::String, true, {}}},
                        [&](const CommandContext&, const Args&) -> Result<OrderedJson> {
                          std::unique_lock<std::mutex> lock(mutex);
                          released_cv.wait(lock, [&] { return released; });
                          return OrderedJson(nullptr);
                        }})
                  .ok());
  WorkerPool local_pool{2, 1000};
  Dispatcher local{app, permissions, slow, local_pool, DispatchLimits{.max_in_flight_per_view = 8}};
  std::atomic<int> ok{0}, busy{0}, other{0};
  for (int i = 0; i < 50; ++i) {
    local.handle(command_call("open_browser", R"({"url":"u"})"), [&](BridgeOutcome outcome) {
      if (outcome.ok) {
        ++ok;
      } else if (outcome.error == "open_browser: too many calls in progress") {
        ++busy;
      } else {
        ++other;
      }
    });
  }
  EXPECT_EQ(busy.load(), 42);
  // Another page is not held up by the flooding one.
  std::promise<BridgeOutcome> home;
  local.handle(command_call("open_browser", R"({"url":"u"})", "browser-tab-home-1", "browser"),
               [&](BridgeOutcome outcome) { home.set_value(outcome); });
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  EXPECT_TRUE(home.get_future().get().ok);
  local_pool.stop();
  EXPECT_EQ(ok.load(), 8);
  EXPECT_EQ(other.load(), 0);
}

TEST_F(DispatchTest, WindowOperationsActOnTheCallersOwnWindow) {
  auto minimize = call(window_call("minimize", "browser-bar", "browser"));
  EXPECT_TRUE(minimize.ok) << minimize.error;
  EXPECT_TRUE(windows.window("browser")->minimized);
  EXPECT_FALSE(windows.window("main")->minimized);
}

TEST_F(DispatchTest, IsMaximizedAnswersABoolean) {
  ASSERT_TRUE(windows.toggle_maximize("browser").ok());
  auto outcome = call(window_call("is_maximized", "browser-bar", "browser"));
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, true);
}

TEST_F(DispatchTest, AWindowSystemFailureIsTheErrorString) {
  windows.fail_operation("start_dragging", "window is not shown");
  auto outcome = call(window_call("start_dragging", "browser-bar", "browser"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "window is not shown");
}

TEST_F(DispatchTest, ToggleMaximizeIsOpenToTheDashboardToo) {
  auto outcome = call(BridgeCall{BridgeCall::Kind::WindowOperation, "toggle_maximize", "", "main", "main", kLocalPage});
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(windows.window("main")->maximized);
}

TEST(WorkerPool, FullQueueRefusesAndStopFinishesWhatWasQueued) {
  std::mutex mutex;
  std::unique_lock<std::mutex> hold(mutex);
  WorkerPool pool(1, 2);
  std::atomic<int> ran{0};
  std::atomic<bool> first_running{false};
  auto blocked = [&] {
    first_running = true;
    std::lock_guard<std::mutex> lock(mutex);
    ++ran;
  };
  ASSERT_TRUE(pool.submit(blocked));
  // The one worker takes the first task and blocks; then exactly two fit the queue.
  while (!first_running) std::this_thread::yield();
  bool accepted = true;
  int queued = 0;
  for (int i = 0; i < 10 && accepted; ++i) {
    accepted = pool.submit(blocked);
    if (accepted) ++queued;
  }
  EXPECT_FALSE(accepted);
  EXPECT_EQ(queued, 2);
  hold.unlock();
  pool.stop();
  EXPECT_EQ(ran.load(), 1 + queued);
  EXPECT_FALSE(pool.submit([] {}));
}

}  // namespace
}  // namespace talvio::shell
