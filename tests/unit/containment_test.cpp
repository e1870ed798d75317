#include <gtest/gtest.h>

#include "platform/containment.h"
#include "platform/page_address.h"

namespace talvio::platform {
namespace {

TEST(Containment, WhereEachKindOfViewMayGo) {
  struct Case {
    const char* target;
    bool local_view;
    bool site_view;
  };
  const std::vector<Case> cases = {
      {"talvio://localhost/index.html", true, false},
      {"talvio://localhost/chrome_bar.html?x=1#y", true, false},
      {"talvio://localhost", true, false},
      {"TALVIO://localhost/index.html", false, false},  // the engine lower-cases schemes; refused either way
      {"talvio://localhost.evil.example/", false, false},
      {"talvio://localhost@evil.example/", false, false},
      {"talvio://localhost:8080/index.html", false, false},
      {"talvio://other/index.html", false, false},
      {"talvio:index.html", false, false},
      {"https://example.com/", false, true},
      {"http://127.0.0.1:8080/page", false, true},
      {"file:///etc/passwd", false, true},  // the engine keeps websites off file: itself
      {"data:text/html,<p>hi</p>", false, true},
      {"blob:https://example.com/1234", false, true},
      {"about:blank", false, true},
      {"javascript:alert(1)", false, true},
      {"", false, true},
      {"talvio", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_navigate(ViewKind::Local, c.target), c.local_view) << "local view to " << c.target;
    EXPECT_EQ(may_navigate(ViewKind::Site, c.target), c.site_view) << "site view to " << c.target;
  }
}

TEST(Containment, LocalSchemeInAnyLetterCase) {
  EXPECT_TRUE(has_local_scheme("talvio://localhost/"));
  EXPECT_TRUE(has_local_scheme("TaLvIo:x"));
  EXPECT_FALSE(has_local_scheme("talvio2://x"));
  EXPECT_FALSE(has_local_scheme("xtalvio://x"));
  EXPECT_FALSE(has_local_scheme("talvio"));
}

TEST(PageAddress, OnlyAMoveWithinTheSameOriginStandsForTheCommittedPage) {
  const struct {
    const char* committed;
    const char* next;
    bool follows;
  } cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/?n=1", true},
      {"https://example.com/a", "https://example.com/b#top", true},
      {"https://example.com/", "https://EXAMPLE.com:443/x", true},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/never", false},
      {"https://example.com/", "http://example.com/", false},
      {"https://example.com/", "https://evil.example/", false},
      {"about:blank", "about:blank#x", false},
      {"", "https://example.com/", false},
      {"https://example.com/", "not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(moves_within_page(c.committed, c.next), c.follows) << c.committed << " " << c.next;
}

}  // namespace
}  // namespace talvio::platform
