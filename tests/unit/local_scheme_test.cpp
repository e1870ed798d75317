// Who the local scheme answers, and the content security policy of each of
// our pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/local_scheme.h"

namespace talvio::platform {
namespace {

TEST(LocalScheme, AnswersOnlyOurOwnViewsAndReadsNothingForAnyoneElse) {
  using Kind = LocalAnswer::Kind;
  struct Case {
    const char* name;
    const char* uri;
    const char* path;
    std::optional<ViewKind> requester;
    Kind kind;
    std::vector<std::string> reads;  // the stored files the handler was asked for
  };
  const std::vector<Case> cases = {
      {"a request for talvio://localhost/ from a site tab's context", "talvio://localhost/", "/", ViewKind::Site,
       Kind::Refused, {}},
      {"a page from a site tab", "talvio://localhost/index.html", "/index.html", ViewKind::Site, Kind::Refused, {}},
      {"a data file from a site tab", "talvio://localhost/categories.json", "/categories.json", ViewKind::Site,
       Kind::Refused, {}},
      {"a page for no view at all", "talvio://localhost/index.html", "/index.html", std::nullopt, Kind::Refused, {}},
      {"the dashboard's page for a local view", "talvio://localhost/index.html", "/index.html", ViewKind::Local,
       Kind::File, {"index.html"}},
      {"an icon for a local view", "talvio://localhost/favicons/a%2Eb.png", "/favicons/a%2Eb.png", ViewKind::Local,
       Kind::File, {"favicons/a.b.png"}},
      {"a path above the pages for a local view", "talvio://localhost/../secret", "/../secret", ViewKind::Local,
       Kind::NotFound, {}},
      {"another host for a local view", "talvio://other/index.html", "/index.html", ViewKind::Local, Kind::NotFound,
       {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> reads;
    const LocalAnswer answer = answer_local_request({c.uri, c.path, c.requester}, [&reads](const std::string& file) {
      reads.push_back(file);
      return true;
    });
    EXPECT_EQ(answer.kind, c.kind) << c.name;
    EXPECT_EQ(reads, c.reads) << c.name;
    if (c.kind == Kind::Refused) {
      EXPECT_TRUE(answer.file.empty() && answer.headers.empty()) << c.name;
    }
  }
}

TEST(LocalScheme, AFileThatIsNotStoredAnswers404WithTheFramePolicy) {
  const LocalAnswer answer = answer_local_request({"talvio://localhost/no-such.html", "/no-such.html", ViewKind::Local},
                                                  [](const std::string&) { return false; });
  EXPECT_EQ(answer.kind, LocalAnswer::Kind::NotFound);
  EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
  ASSERT_EQ(answer.headers.size(), 1u);
  EXPECT_NE(answer.headers[0].second.find("frame-ancestors 'none'"), std::string::npos);
}

std::string policy_of(std::string_view file) {
  const Headers headers = local_response_headers(file);
  EXPECT_EQ(headers.size(), 1u) << file;
  EXPECT_EQ(headers.at(0).first, "Content-Security-Policy") << file;
  return headers.at(0).second;
}

TEST(LocalScheme, ThePagesThatNeedNoInlineScriptRunScriptsOnlyFromOurFiles) {
  EXPECT_EQ(policy_of("index.html"), "frame-src 'none'; frame-ancestors 'none'; script-src 'self'");
  EXPECT_EQ(policy_of("panel.html"), "frame-src 'none'; frame-ancestors 'none'; script-src 'self'");
  EXPECT_EQ(policy_of("chrome_bar.html"), "frame-src 'none'; frame-ancestors 'none'; script-src 'self'");
}

// Read from the pages themselves: a page that gains an inline script (or
// handler) without its exception would stop working, and one that loses its
// last inline script should lose its exception too.
TEST(LocalScheme, EachShippedPageIsStrictExactlyWhenItHasNoInlineScript) {
  const std::regex inline_script(R"(<script(?![^>]*\bsrc=)[^>]*>)", std::regex::icase);
  const std::regex inline_handler(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase);
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TALVIO_FRONTEND_DIR)) {
    if (entry.path().extension() != ".html") continue;
    ++pages;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    const bool has_inline = std::regex_search(html, inline_script) || std::regex_search(html, inline_handler);
    const std::string file = entry.path().filename().string();
    const bool strict = policy_of(file).find("script-src 'self'") != std::string::npos;
    EXPECT_EQ(strict, !has_inline) << file;
  }
  EXPECT_EQ(pages, 4);  // the dashboard, the top bar, the panel, the quick prompt
}

}  // namespace
}  // namespace talvio::platform
