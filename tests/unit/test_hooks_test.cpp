#include "shell/test_hooks.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/fake/fake_window_system.h"
#include "store/state_store.h"

namespace talvio::shell {
namespace {

using nlohmann::json;

class TestHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvio-hooks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/control.sock";
    platform::WindowOptions main;
    main.label = "main";
    main.title = "Talvio Browser";
    main.inner_size = {1440, 900};
    ASSERT_TRUE(windows_.create_window(main).ok());
    platform::WebViewOptions view;
    view.label = "main";
    view.page = platform::PageAddress::local("index.html");
    view.fill_window = true;
    ASSERT_TRUE(windows_.add_web_view("main", view).ok());
    windows_.set_evaluator([](const std::string& view, const std::string& js) -> Result<json> {
      if (js == "throw") return fail("Error: thrown");
      return json{{"view", view}, {"js", js}};
    });
  }
  void TearDown() override {
    hooks_.stop();
    std::filesystem::remove_all(dir_);
  }

  int connect_socket() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path_.c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  }

  // Sends lines, reads as many reply lines.
  std::vector<json> exchange(int fd, const std::string& lines, size_t replies) {
    EXPECT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    std::string buffer;
    std::vector<json> out;
    char chunk[4096];
    while (out.size() < replies) {
      ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n <= 0) break;
      buffer.append(chunk, static_cast<size_t>(n));
      size_t newline;
      while ((newline = buffer.find('\n')) != std::string::npos) {
        out.push_back(json::parse(buffer.substr(0, newline)));
        buffer.erase(0, newline + 1);
      }
    }
    return out;
  }

  std::string dir_, path_;
  platform::FakeWindowSystem windows_;
  StateRegistry states_;
  TestHooks hooks_{windows_, states_};
};

TEST_F(TestHooksTest, SocketIsPrivateAndAnswersLineByLine) {
  ASSERT_TRUE(hooks_.start(path_).ok());
  struct stat info{};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  int fd = connect_socket();
  auto replies = exchange(fd,
                          "{\"op\":\"windows\"}\n"
                          "{\"op\":\"views\",\"window\":\"main\"}\n"
                          "{\"op\":\"eval\",\"view\":\"main\",\"js\":\"return 1\"}\n",
                          3);
  ::close(fd);
  ASSERT_EQ(replies.size(), 3u);
  ASSERT_TRUE(replies[0]["ok"]);
  const json& main = replies[0]["value"][0];
  EXPECT_EQ(main["label"], "main");
  EXPECT_EQ(main["title"], "Talvio Browser");
  EXPECT_EQ(main["width"], 1440);
  EXPECT_EQ(main["height"], 900);
  EXPECT_EQ(main["decorated"], true);
  for (const char* key : {"visible", "focused", "minimized", "maximized", "keepAbove", "skipTaskbar", "x", "y", "scale"}) {
    EXPECT_TRUE(main.contains(key)) << key;
  }
  EXPECT_EQ(replies[1]["value"][0]["uri"], "talvio://localhost/index.html");
  EXPECT_EQ(replies[2]["value"], (json{{"view", "main"}, {"js", "return 1"}}));
}

TEST_F(TestHooksTest, RequestsAndTheirAnswers) {
  states_.add("chrome", [] { return json{{"browser", {{"tabs", json::array()}}}}; });
  struct Case {
    const char* name;
    json request;
    bool ok;
    json value_or_error;
  };
  const std::vector<Case> cases = {
      {"unknown op", {{"op", "dance"}}, false, "unknown op 'dance'"},
      {"no op", {{"window", "main"}}, false, "'op' must be a string"},
      {"views of a missing window", {{"op", "views"}, {"window", "nope"}}, false, "no window labelled 'nope'"},
      {"script error", {{"op", "eval"}, {"view", "main"}, {"js", "throw"}}, false, "Error: thrown"},
      {"eval in a missing view", {{"op", "eval"}, {"view", "x"}, {"js", "1"}}, false, "no web view labelled 'x'"},
      {"state", {{"op", "state"}}, true, {{"chrome", {{"browser", {{"tabs", json::array()}}}}}}},
      {"resize", {{"op", "window"}, {"label", "main"}, {"action", "resize"}, {"width", 1100}, {"height", 700}}, true,
       nullptr},
      {"resize without size", {{"op", "window"}, {"label", "main"}, {"action", "resize"}}, false,
       "resize needs integer 'width' and 'height'"},
      {"maximize", {{"op", "window"}, {"label", "main"}, {"action", "maximize"}}, true, nullptr},
      {"maximize again keeps it", {{"op", "window"}, {"label", "main"}, {"action", "maximize"}}, true, nullptr},
      {"unknown action", {{"op", "window"}, {"label", "main"}, {"action", "spin"}}, false, "unknown window action 'spin'"},
  };
  for (const auto& c : cases) {
    // As on the socket: requests are answered off the main thread.
    json reply;
    std::thread([&] { reply = hooks_.handle(c.request); }).join();
    EXPECT_EQ(reply["ok"], c.ok) << c.name << ": " << reply.dump();
    EXPECT_EQ(c.ok ? reply["value"] : reply["error"], c.value_or_error) << c.name;
  }
  EXPECT_EQ(windows_.window("main")->options.inner_size, (platform::Size{1100, 700}));
  EXPECT_TRUE(windows_.window("main")->maximized);
}

TEST_F(TestHooksTest, CloseQuitAndBadLines) {
  EXPECT_EQ(json::parse(hooks_.handle_line("not json")),
            (json{{"ok", false}, {"error", "request is not a JSON object"}}));
  EXPECT_EQ(hooks_.handle({{"op", "window"}, {"label", "main"}, {"action", "close"}})["ok"], true);
  EXPECT_FALSE(windows_.window_exists("main"));
  EXPECT_EQ(hooks_.handle({{"op", "quit"}})["ok"], true);
  EXPECT_TRUE(windows_.quit_requested());
}

TEST_F(TestHooksTest, AddViewMakesAWindowForLabelsNoCommandMakesYet) {
  json reply = hooks_.handle({{"op", "add_view"}, {"window", "w"}, {"label", "w-tab-site-1"},
                              {"url", "http://127.0.0.1:1/"}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  auto view = windows_.view("w-tab-site-1");
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->options.page.kind, platform::PageAddress::Kind::Web);
  EXPECT_EQ(view->window_label, "w");
  EXPECT_EQ(hooks_.handle({{"op", "add_view"}, {"window", "w"}, {"label", "x"}})["error"],
            "add_view needs 'page' (local path) or 'url'");
}

TEST_F(TestHooksTest, FileDialogsWaitForTheTestsAnswer) {
  platform::FileDialog dialog;
  dialog.purpose = platform::FileDialog::Purpose::Save;
  dialog.window_label = "main";
  dialog.title = "Export";
  dialog.suggested_name = "talvio-state.json";
  dialog.patterns = {"*.json"};
  std::vector<std::optional<std::string>> answers;
  hooks_.choose_file(dialog, [&](std::optional<std::string> path) { answers.push_back(path); });
  dialog.purpose = platform::FileDialog::Purpose::Open;
  hooks_.choose_file(dialog, [&](std::optional<std::string> path) { answers.push_back(path); });

  json asked = hooks_.handle({{"op", "file_dialogs"}})["value"];
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (json{{"purpose", "save"}, {"window", "main"}, {"title", "Export"},
                            {"suggestedName", "talvio-state.json"}, {"patterns", {"*.json"}}, {"pending", true}}));
  EXPECT_EQ(asked[1]["purpose"], "open");
  EXPECT_EQ(hooks_.handle({{"op", "file_dialog_answer"}, {"path", "/tmp/x.json"}})["ok"], true);
  EXPECT_EQ(hooks_.handle({{"op", "file_dialog_answer"}, {"path", nullptr}})["ok"], true);
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"/tmp/x.json", std::nullopt}));
  EXPECT_EQ(hooks_.handle({{"op", "file_dialog_answer"}, {"path", nullptr}})["error"], "no file dialog is waiting");
  EXPECT_EQ(hooks_.handle({{"op", "file_dialog_answer"}, {"path", 3}})["error"], "'path' must be a string or null");
  EXPECT_EQ(hooks_.handle({{"op", "file_dialogs"}})["value"][0]["pending"], false);
}

TEST_F(TestHooksTest, ANoticesActionIsClickedOnTheMainLoop) {
  int clicks = 0;
  hooks_.record_notification("Plain", "no action");
  hooks_.record_notification("X has finished", "Chat", [&] { ++clicks; });
  json recorded = hooks_.handle({{"op", "notifications"}})["value"];
  EXPECT_EQ(recorded, (json{{{"title", "Plain"}, {"body", "no action"}},
                            {{"title", "X has finished"}, {"body", "Chat"}, {"clickable", true}}}));
  EXPECT_EQ(hooks_.handle({{"op", "notification_action"}, {"index", 1}})["ok"], true);
  EXPECT_EQ(clicks, 0) << "not on the caller's thread";
  windows_.run_posted();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(hooks_.handle({{"op", "notification_action"}, {"index", 0}})["error"], "that notice has no action");
  EXPECT_EQ(hooks_.handle({{"op", "notification_action"}, {"index", "1"}})["error"], "'index' must be a notice's number");
}

TEST_F(TestHooksTest, StoreClockHoldsTheTimeBackupsAreNamedBy) {
  EXPECT_EQ(hooks_.handle({{"op", "store_clock"}, {"ms", "soon"}})["error"], "'ms' must be an integer or null");
  EXPECT_EQ(hooks_.handle({{"op", "store_clock"}, {"ms", 1746100800000LL}})["ok"], true);
  const std::filesystem::path store = dir_ + "/store";
  ASSERT_TRUE(store::write_state(store, R"({"favorites":{}})", std::nullopt).ok());
  ASSERT_TRUE(store::write_state(store, R"({"favorites":{"a":[]}})", std::nullopt).ok());
  EXPECT_TRUE(std::filesystem::exists(store / "backups" / "app_state.20250501T120000.000Z.json"));
  EXPECT_EQ(hooks_.handle({{"op", "store_clock"}, {"ms", nullptr}})["ok"], true);
}

TEST_F(TestHooksTest, OpsOfTheWindowSystemAreAnsweredLikeTheOthers) {
  hooks_.add_op("engine_thing", [](const json& request) -> Result<json> {
    if (!request.contains("n")) return fail("needs n");
    return json(request["n"].get<int>() * 2);
  });
  EXPECT_EQ(hooks_.handle({{"op", "engine_thing"}, {"n", 21}}), (json{{"ok", true}, {"value", 42}}));
  EXPECT_EQ(hooks_.handle({{"op", "engine_thing"}}), (json{{"ok", false}, {"error", "needs n"}}));
  EXPECT_EQ(hooks_.handle({{"op", "other_thing"}}), (json{{"ok", false}, {"error", "unknown op 'other_thing'"}}));
}

}  // namespace
}  // namespace talvio::shell
