#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "platform/fake/fake_window_system.h"
#include "platform/local_scheme.h"
#include "platform/page_api.h"
#include "platform/page_trace.h"
#include "platform/wait.h"

namespace talvio::platform {
namespace {

TEST(LocalScheme, RequestPathsToStoredFiles) {
  struct Case {
    const char* path;
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {"/index.html", "index.html"},
      {"/favicons/index.json", "favicons/index.json"},
      {"/panel.html?kind=notes&from=main", "panel.html"},
      {"/index.html#top", "index.html"},
      {"/dashboard/main%2Ejs", "dashboard/main.js"},
      {"/fonts/Figtree%20Bold.woff2", "fonts/Figtree Bold.woff2"},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/favicons/", std::nullopt},
      {"/../etc/passwd", std::nullopt},
      {"/a/%2E%2E/b", std::nullopt},
      {"/a//b", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/bad%2", std::nullopt},
      {"/bad%zz", std::nullopt},
      {"/nul%00.html", std::nullopt},
      {"/back\\slash", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(local_file_for_path(c.path), c.file) << c.path;
}

TEST(LocalScheme, ContentTypes) {
  struct Case {
    const char* file;
    const char* type;
  };
  const std::vector<Case> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"dashboard/main.js", "text/javascript; charset=utf-8"},
      {"store-merge.mjs", "text/javascript; charset=utf-8"},
      {"panel/panel.css", "text/css; charset=utf-8"},
      {"categories.json", "application/json; charset=utf-8"},
      {"dashboard/main.js.map", "application/json; charset=utf-8"},
      {"favicons/SOURCES.md", "text/markdown; charset=utf-8"},
      {"favicons/chatgpt.PNG", "image/png"},
      {"icon.svg", "image/svg+xml"},
      {"fonts/figtree.woff2", "font/woff2"},
      {"favicons.d/noextension", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.file), c.type) << c.file;
}

// Every file the pages can load has a type of its own: a file served as
// octet-stream would become a download instead of being shown or used.
TEST(LocalScheme, EveryShippedFileHasItsType) {
  const std::map<std::string, std::string> by_extension = {
      {".html", "text/html; charset=utf-8"},     {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},       {".json", "application/json; charset=utf-8"},
      {".png", "image/png"},                     {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},     {".md", "text/markdown; charset=utf-8"},
      {".svg", "image/svg+xml"},
  };
  const std::filesystem::path root = TALVIO_FRONTEND_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
    if (file == "package.json") continue;  // tells Node how to load the modules in tests; not shipped
    ++files;
    auto expected = by_extension.find(entry.path().extension().string());
    ASSERT_NE(expected, by_extension.end()) << file << ": a kind of file this test does not know yet";
    EXPECT_EQ(content_type_for(file), expected->second) << file;
  }
  EXPECT_GT(files, 200);
}

TEST(LocalScheme, LocalUris) {
  EXPECT_EQ(local_page_uri("panel.html?kind=fx"), "talvio://localhost/panel.html?kind=fx");
  EXPECT_EQ(local_page_uri("/index.html"), "talvio://localhost/index.html");
  for (const char* uri : {"talvio://localhost/index.html", "talvio://localhost", "talvio://localhost/"}) {
    EXPECT_TRUE(is_local_uri(uri)) << uri;
  }
  for (const char* uri : {"talvio://localhost.evil/", "talvio://localhostx/", "https://localhost/",
                          "talvio://other/index.html", "talvio:localhost/index.html", ""}) {
    EXPECT_FALSE(is_local_uri(uri)) << uri;
  }
}

// The argument the event script hands to the page, read back as JSON.
nlohmann::json emitted_message(const std::string& script) {
  const std::string open = "__emit(";
  size_t start = script.find(open);
  size_t end = script.rfind(");");
  EXPECT_NE(start, std::string::npos);
  return nlohmann::json::parse(script.substr(start + open.size(), end - start - open.size()));
}

TEST(PageApi, EventTextCannotBreakOutOfTheScript) {
  const std::string attack = "\"); alert(document.cookie); (\"</script><script>alert(1)</script>\u2028";
  std::string script = event_dispatch_script("panel-show", {{"kind", attack}, {"from", "main"}});
  EXPECT_EQ(script.find("alert(document.cookie); (\""), std::string::npos);
  auto message = emitted_message(script);
  EXPECT_EQ(message["event"], "panel-show");
  EXPECT_EQ(message["payload"]["kind"], attack);
}

TEST(PageApi, EventNameIsSerialisedToo) {
  auto message = emitted_message(event_dispatch_script("x\"+alert(1)+\"", nullptr));
  EXPECT_EQ(message["event"], "x\"+alert(1)+\"");
  EXPECT_TRUE(message["payload"].is_null());
}

TEST(PageApi, InvalidUtf8IsReplacedNotFatal) {
  std::string broken = "ok\xff\xfe";
  std::string script;
  EXPECT_NO_THROW(script = event_dispatch_script("panel-show", broken));
  EXPECT_EQ(emitted_message(script)["payload"], "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The page receives an object's members in the order the result was built in.
TEST(PageApi, ReplyTextKeepsTheMemberOrderOfTheResult) {
  OrderedJson entry = {{"label", "x"}, {"kind", "site"}, {"title", "T"}, {"url", ""}, {"active", true}};
  EXPECT_EQ(reply_text(true, OrderedJson::array({entry}), ""),
            R"({"ok":true,"value":[{"label":"x","kind":"site","title":"T","url":"","active":true}]})");
  EXPECT_EQ(reply_text(false, nullptr, "no such tab"), R"({"ok":false,"error":"no such tab"})");
}

TEST(PageApi, ReplyTexts) {
  EXPECT_EQ(nlohmann::json::parse(reply_text(true, {{"a", 1}}, "")), (nlohmann::json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(nlohmann::json::parse(reply_text(false, nullptr, "no such tab")),
            (nlohmann::json{{"ok", false}, {"error", "no such tab"}}));
}

// The object the answers-ahead script hands to the page API, read back as JSON.
nlohmann::json ahead_object(const std::string& script) {
  const std::string open = "{ value: ";
  size_t start = script.find(open);
  size_t end = script.rfind(", configurable: true });");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  return nlohmann::json::parse(script.substr(start + open.size(), end - start - open.size()));
}

TEST(PageApi, AnswersAheadAreRepliesAsTheBridgeSendsThemAndCannotBreakOut) {
  const std::string attack = "\"}); alert(1); ({\"</script>\u2028";
  std::string script = answers_ahead_script({{"store_read", true, OrderedJson(attack), ""},
                                             {"chrome_tabs", false, nullptr, "no window"}},
                                            {{"store-notice", OrderedJson{{"brokenKept", attack}}}});
  auto ahead = ahead_object(script);
  EXPECT_EQ(ahead["answers"]["store_read"], reply_text(true, OrderedJson(attack), ""));
  EXPECT_EQ(ahead["answers"]["chrome_tabs"], reply_text(false, nullptr, "no window"));
  EXPECT_EQ(ahead["events"], (nlohmann::json::array({{{"event", "store-notice"}, {"payload", {{"brokenKept", attack}}}}})));
  // The page API takes them before any page script runs, and removes them.
  EXPECT_NE(page_api_script().find("delete window.__TALVIO_AHEAD__"), std::string::npos);
}

TEST(PageApi, ScriptNamesTheChannelAndTheOperations) {
  const std::string& script = page_api_script();
  for (const char* name : {"messageHandlers", "talvio", "toggle_maximize", "start_dragging", "is_maximized",
                           "__TALVIO__", "listen"}) {
    EXPECT_NE(script.find(name), std::string::npos) << name;
  }
}

TEST(PageTrace, ReadsOnlyKnownPointsWithFiniteTimes) {
  struct Case {
    const char* message;
    std::optional<std::string> point;
  };
  const std::vector<Case> cases = {
      {R"({"point":"navigation start","t":1700000000123.5})", "navigation start"},
      {R"({"point":"DOMContentLoaded","t":1})", "DOMContentLoaded"},
      {R"({"point":"load event","t":2})", "load event"},
      {R"({"point":"both panels drawn","t":3})", "both panels drawn"},
      {R"x({"point":"main()","t":3})x", std::nullopt},
      {R"({"point":"both panels drawn\nforged line","t":3})", std::nullopt},
      {R"({"point":"both panels drawn","t":"3"})", std::nullopt},
      {R"({"point":"both panels drawn"})", std::nullopt},
      {R"({"t":3})", std::nullopt},
      {R"(["both panels drawn",3])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_trace(c.message);
    EXPECT_EQ(parsed ? std::optional<std::string>(parsed->name) : std::nullopt, c.point) << c.message;
  }
  EXPECT_DOUBLE_EQ(parse_page_trace(R"({"point":"load event","t":1700000000123.5})")->epoch_ms, 1700000000123.5);
}

TEST(PageTrace, ScriptPostsToItsOwnChannelAndWatchesTheMark) {
  const std::string& script = page_trace_script();
  for (const char* name : {"talvioTrace", "talvio:panels-drawn", "DOMContentLoaded", "timeOrigin"}) {
    EXPECT_NE(script.find(name), std::string::npos) << name;
  }
}

WindowOptions window_named(std::string label, bool visible = true) {
  WindowOptions options;
  options.label = std::move(label);
  options.visible = visible;
  return options;
}

WebViewOptions local_view(std::string label, std::string page) {
  WebViewOptions options;
  options.label = std::move(label);
  options.page = PageAddress::local(std::move(page));
  return options;
}

TEST(FakeWindowSystem, RecordsCallsAndFailsOnRequest) {
  FakeWindowSystem fake;
  ASSERT_TRUE(fake.create_window(window_named("panel", false)).ok());
  EXPECT_FALSE(fake.window("panel")->visible);
  fake.fail_operation("show_window", "cannot show");
  auto shown = fake.show_window("panel");
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error(), "cannot show");
  fake.clear_failures();
  EXPECT_TRUE(fake.show_window("panel").ok());
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"create_window panel", "show_window panel", "show_window panel"}));
  EXPECT_FALSE(fake.hide_window("nope").ok());
}

TEST(FakeWindowSystem, DestroyRemovesViewsAndReportsDestroyed) {
  FakeWindowSystem fake;
  ASSERT_TRUE(fake.create_window(window_named("browser")).ok());
  ASSERT_TRUE(fake.add_web_view("browser", local_view("browser-bar", "chrome_bar.html")).ok());
  EXPECT_EQ(fake.current_uri("browser-bar").value(), "talvio://localhost/chrome_bar.html");
  std::vector<WindowEvent::Kind> events;
  ASSERT_TRUE(fake.set_window_event_handler("browser", [&](const WindowEvent& e) { events.push_back(e.kind); }).ok());
  ASSERT_TRUE(fake.destroy_window("browser").ok());
  EXPECT_FALSE(fake.web_view_exists("browser-bar"));
  EXPECT_EQ(events, std::vector<WindowEvent::Kind>{WindowEvent::Kind::Destroyed});
  EXPECT_TRUE(fake.window_labels().empty());
}

TEST(WaitForScript, RefusedOnTheMainThreadAnsweredFromAWorker) {
  FakeWindowSystem fake;
  ASSERT_TRUE(fake.create_window(window_named("main")).ok());
  ASSERT_TRUE(fake.add_web_view("main", local_view("main", "index.html")).ok());
  fake.set_evaluator([](const std::string& label, const std::string& body) -> Result<nlohmann::json> {
    return nlohmann::json{{"view", label}, {"body", body}};
  });
  auto on_main = evaluate_and_wait(fake, "main", "return 1");
  ASSERT_FALSE(on_main.ok());
  EXPECT_EQ(on_main.error(), "cannot wait for a script on the main thread");
  Result<nlohmann::json> from_worker = nlohmann::json();
  std::thread worker([&] { from_worker = evaluate_and_wait(fake, "main", "return 1"); });
  worker.join();
  ASSERT_TRUE(from_worker.ok());
  EXPECT_EQ(from_worker.value(), (nlohmann::json{{"view", "main"}, {"body", "return 1"}}));
}

TEST(WaitForScript, APageThatNeverAnswersEndsTheWaitWithAnError) {
  FakeWindowSystem fake;
  ASSERT_TRUE(fake.create_window(window_named("main")).ok());
  ASSERT_TRUE(fake.add_web_view("main", local_view("main", "index.html")).ok());
  fake.drop_evaluation_answers(true);
  Result<nlohmann::json> waited = nlohmann::json();
  std::thread worker([&] { waited = evaluate_and_wait(fake, "main", "return 1", std::chrono::milliseconds(20)); });
  worker.join();
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "the page of 'main' did not answer the script in time; it may have navigated away");
}

}  // namespace
}  // namespace talvio::platform
