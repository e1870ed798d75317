// fetch_icon: which addresses it fetches, what answer counts as an image, and
// the command through the whole dispatch path with the fetch answered as a
// server would.
#include "shell/icon_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell_store_test_support.h"

namespace talvio::shell {
namespace {

using namespace std::string_literals;

const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
const std::string kIco = "\0\0\1\0\1\0\x10\x10\0\0\1\0 \0"s;
const std::string kGif = "GIF89a\x01\0\x01\0\0\0\0;"s;
const std::string kSvg = "\xef\xbb\xbf\n  <?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

TEST(IconAddress, OnlyASitesOwnIconOrTheFaviconService) {
  struct Case {
    const char* text;
    const char* address;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://example.com/favicon.ico", "https://example.com/favicon.ico"},
      {"http://127.0.0.1:8080/favicon.ico", "http://127.0.0.1:8080/favicon.ico"},
      {"  HTTPS://Example.COM/favicon.ico ", "https://example.com/favicon.ico"},
      {"https://www.google.com/s2/favicons?domain=example.com&sz=64",
       "https://www.google.com/s2/favicons?domain=example.com&sz=64"},
      {"https://example.com/", nullptr},
      {"https://example.com/admin/favicon.ico", nullptr},
      {"https://example.com/favicon.ico?reboot=1", nullptr},
      {"https://example.com/favicon.ico#x", nullptr},
      {"https://user:secret@example.com/favicon.ico", nullptr},
      {"http://www.google.com/s2/favicons?domain=example.com", nullptr},
      {"https://www.google.com/search?q=x", nullptr},
      {"talvio://localhost/favicon.ico", nullptr},
      {"file:///favicon.ico", nullptr},
      {"data:image/png;base64,iVBORw0KGgo=", nullptr},
      {"javascript:alert(1)//favicon.ico", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto address = icon_address(c.text);
    if (c.address) {
      ASSERT_TRUE(address.ok()) << c.text << ": " << address.error();
      EXPECT_EQ(*address, c.address);
    } else {
      EXPECT_FALSE(address.ok()) << c.text;
    }
  }
}

TEST(ImageDataUrl, AnImageBecomesADataAddressTypedByItsBytes) {
  auto png = image_data_url({"image/png", "\x89PNG\r\n\x1a\n"s});
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(*png, "data:image/png;base64,iVBORw0KGgo=");

  struct Case {
    const char* name;
    std::string content_type;
    std::string bytes;
    const char* type;  // the data address's type; nullptr: refused
  };
  const Case cases[] = {
      {"PNG", "image/png", kPng, "image/png"},
      {"ICO", "image/x-icon", kIco, "image/x-icon"},
      {"ICO, the other name", "Image/Vnd.Microsoft.Icon; charset=binary", kIco, "image/x-icon"},
      {"PNG served as an icon", "image/x-icon", kPng, "image/png"},
      {"GIF", "image/gif", kGif, "image/gif"},
      {"JPEG", "image/jpeg", "\xff\xd8\xff\xe0\0\x10JFIF"s, "image/jpeg"},
      {"WebP", "image/webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"SVG served as SVG", "image/svg+xml", kSvg, "image/svg+xml"},
      {"SVG served as PNG", "image/png", kSvg, nullptr},
      {"HTML served as SVG", "image/svg+xml", "<html><svg/></html>", nullptr},
      {"HTML served as PNG", "image/png", "<!doctype html><p>hi", nullptr},
      {"PNG served as HTML", "text/html", kPng, nullptr},
      {"PNG served as bytes", "application/octet-stream", kPng, nullptr},
      {"PNG with no type", "", kPng, nullptr},
      {"empty", "image/png", "", nullptr},
      {"just over the limit", "image/png", kPng + std::string(kMaxIconBytes - kPng.size() + 1, 'x'), nullptr},
      {"at the limit", "image/png", kPng + std::string(kMaxIconBytes - kPng.size(), 'x'), "image/png"},
  };
  for (const Case& c : cases) {
    auto data = image_data_url({c.content_type, c.bytes});
    if (c.type) {
      ASSERT_TRUE(data.ok()) << c.name << ": " << data.error();
      EXPECT_EQ(data->substr(0, data->find(',') + 1), "data:"s + c.type + ";base64,") << c.name;
      EXPECT_EQ(data->size(), data->find(',') + 1 + (c.bytes.size() + 2) / 3 * 4) << c.name;
    } else {
      EXPECT_FALSE(data.ok()) << c.name;
    }
  }
  EXPECT_EQ(image_data_url({"text/html", kPng}).error(), "not an image (text/html)");
  EXPECT_EQ(image_data_url({"image/png", ""}).error(), "empty answer");
}

using FetchIcon = testing::StoreCommandsFixture;

// Waits (bounded) for the command to ask the window system for an image.
std::vector<platform::FakeWindowSystem::ImageFetchRequest> fetches_asked(platform::FakeWindowSystem& windows) {
  for (int i = 0; i < 500 && windows.image_fetches().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return windows.image_fetches();
}

TEST_F(FetchIcon, AnswersTheFetchedIconAsADataAddress) {
  auto answer = start_call("fetch_icon", {{"url", "https://example.com/favicon.ico"}});
  auto asked = fetches_asked(windows_);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].url, "https://example.com/favicon.ico");
  EXPECT_EQ(asked[0].max_bytes, kMaxIconBytes);
  ASSERT_TRUE(windows_.answer_image_fetch(platform::FetchedImage{"image/png", "\x89PNG\r\n\x1a\n"s}));
  auto outcome = answer.get();
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, "data:image/png;base64,iVBORw0KGgo=");
}

TEST_F(FetchIcon, AFailedFetchOrAnAnswerThatIsNoImageIsAnError) {
  struct Case {
    Result<platform::FetchedImage> answer;
    const char* error;
  };
  const Case cases[] = {
      {fail("HTTP 404"), "fetch_icon: HTTP 404"},
      {platform::FetchedImage{"text/html", "<script>alert(1)</script>"}, "fetch_icon: not an image (text/html)"},
      {platform::FetchedImage{"image/svg+xml", "<html><script>alert(1)</script></html>"},
       "fetch_icon: not an image (image/svg+xml that is none of the image formats shown)"},
  };
  for (const Case& c : cases) {
    auto answer = start_call("fetch_icon", {{"url", "https://example.com/favicon.ico"}});
    ASSERT_EQ(fetches_asked(windows_).size(), 1u);
    ASSERT_TRUE(windows_.answer_image_fetch(c.answer));
    auto outcome = answer.get();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST(IconRedirect, OnlyWithinTheLinksSiteOrToThePublicWeb) {
  struct Case {
    const char* name;
    const char* link;
    const char* target;
    const char* followed;  // the address asked for next; nullptr: refused
  };
  const Case cases[] = {
      {"same site, another path", "http://127.0.0.1:8080/favicon.ico", "http://127.0.0.1:8080/img/icon.png?v=2",
       "http://127.0.0.1:8080/img/icon.png?v=2"},
      {"another port of the same computer", "http://127.0.0.1:8080/favicon.ico", "http://127.0.0.1:8081/favicon.ico",
       nullptr},
      {"the same port over https", "http://127.0.0.1:8080/favicon.ico", "https://127.0.0.1:8080/favicon.ico", nullptr},
      {"localhost", "http://127.0.0.1:8080/favicon.ico", "http://localhost:8080/favicon.ico", nullptr},
      {"a name under localhost", "https://a.example/favicon.ico", "http://admin.localhost/", nullptr},
      {"loopback from a public site", "https://a.example/favicon.ico", "http://127.0.0.1/", nullptr},
      {"loopback elsewhere in 127/8", "https://a.example/favicon.ico", "http://127.1.2.3/", nullptr},
      {"loopback as a number", "https://a.example/favicon.ico", "http://2130706433/", nullptr},
      {"the router", "https://a.example/favicon.ico", "http://192.168.1.1/admin", nullptr},
      {"a 10/8 address", "https://a.example/favicon.ico", "http://10.0.0.5/", nullptr},
      {"a 172.16/12 address", "https://a.example/favicon.ico", "http://172.31.255.1/", nullptr},
      {"just past 172.16/12", "https://a.example/favicon.ico", "http://172.32.0.1/x.png", "http://172.32.0.1/x.png"},
      {"link-local (cloud metadata)", "https://a.example/favicon.ico", "http://169.254.169.254/latest/", nullptr},
      {"carrier NAT", "https://a.example/favicon.ico", "http://100.64.0.1/", nullptr},
      {"this network", "https://a.example/favicon.ico", "http://0.0.0.0:8080/", nullptr},
      {"IPv6 loopback", "https://a.example/favicon.ico", "http://[::1]:8080/", nullptr},
      {"IPv6 unique local", "https://a.example/favicon.ico", "http://[fd12:3456::1]/", nullptr},
      {"IPv6 link-local", "https://a.example/favicon.ico", "http://[fe80::1]/", nullptr},
      {"IPv4-mapped loopback", "https://a.example/favicon.ico", "http://[::ffff:127.0.0.1]/", nullptr},
      {"IPv4-mapped public", "https://a.example/favicon.ico", "http://[::ffff:8.8.8.8]/i.png",
       "http://[::ffff:808:808]/i.png"},
      {"a public IPv6 address", "https://a.example/favicon.ico", "https://[2001:db8::1]/i.png",
       "https://[2001:db8::1]/i.png"},
      {"a single-label name", "https://a.example/favicon.ico", "http://printer/", nullptr},
      {"a .local name", "https://a.example/favicon.ico", "http://nas.local/icon.png", nullptr},
      {"a .home.arpa name", "https://a.example/favicon.ico", "http://router.home.arpa/", nullptr},
      {"a public CDN", "https://a.example/favicon.ico", "https://cdn.example.net/a/icon.png",
       "https://cdn.example.net/a/icon.png"},
      {"the favicon service's own redirect", "https://www.google.com/s2/favicons?domain=a.example&sz=64",
       "https://t1.gstatic.com/faviconV2?url=http://a.example&size=64",
       "https://t1.gstatic.com/faviconV2?url=http://a.example&size=64"},
      {"a relative target (the fetch resolves it first)", "http://192.168.1.5/favicon.ico", "/static/icon.png",
       nullptr},
      {"a LAN link to its own other path", "http://192.168.1.5/favicon.ico", "http://192.168.1.5/static/icon.png",
       "http://192.168.1.5/static/icon.png"},
      {"a LAN link upgraded to https", "http://192.168.1.5/favicon.ico", "https://192.168.1.5/favicon.ico",
       "https://192.168.1.5/favicon.ico"},
      {"a LAN link to another LAN host", "http://192.168.1.5/favicon.ico", "http://192.168.1.6/favicon.ico", nullptr},
      {"off the web", "https://a.example/favicon.ico", "file:///etc/passwd", nullptr},
      {"to the local scheme", "https://a.example/favicon.ico", "talvio://localhost/index.html", nullptr},
      {"with a name and password", "https://a.example/favicon.ico", "https://u:p@a.example/favicon.ico", nullptr},
      {"a fragment is dropped", "https://a.example/favicon.ico", "https://a.example/i.png#x",
       "https://a.example/i.png"},
  };
  for (const Case& c : cases) {
    auto next = icon_redirect(c.link, c.target);
    if (c.followed) {
      ASSERT_TRUE(next.ok()) << c.name << ": " << next.error();
      EXPECT_EQ(*next, c.followed) << c.name;
    } else {
      EXPECT_FALSE(next.ok()) << c.name << " followed to " << (next.ok() ? *next : "");
    }
  }
  EXPECT_EQ(icon_redirect("http://127.0.0.1:8080/favicon.ico", "http://127.0.0.1:8081/favicon.ico").error(),
            "redirected to another site of this computer or network (127.0.0.1:8081)");
}

TEST_F(FetchIcon, FollowsOnlyTheRedirectsItMayAndNotForEver) {
  auto redirect = [](std::string to) { return platform::FetchedImage{"", "", std::move(to)}; };
  // Along the site's own redirect to its image.
  auto answer = start_call("fetch_icon", {{"url", "http://127.0.0.1:8080/favicon.ico"}});
  ASSERT_EQ(fetches_asked(windows_).size(), 1u);
  ASSERT_TRUE(windows_.answer_image_fetch(redirect("http://127.0.0.1:8080/icons/site.png")));
  auto asked = fetches_asked(windows_);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].url, "http://127.0.0.1:8080/icons/site.png");
  ASSERT_TRUE(windows_.answer_image_fetch(platform::FetchedImage{"image/png", "\x89PNG\r\n\x1a\n"s}));
  auto outcome = answer.get();
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, "data:image/png;base64,iVBORw0KGgo=");

  // To another port of this computer: refused before anything is asked there.
  answer = start_call("fetch_icon", {{"url", "http://127.0.0.1:8080/favicon.ico"}});
  ASSERT_EQ(fetches_asked(windows_).size(), 1u);
  ASSERT_TRUE(windows_.answer_image_fetch(redirect("http://127.0.0.1:9090/favicon.ico")));
  outcome = answer.get();
  EXPECT_EQ(outcome.error, "fetch_icon: redirected to another site of this computer or network (127.0.0.1:9090)");
  EXPECT_TRUE(windows_.image_fetches().empty());

  // Round and round within the site: given up after the last redirect allowed.
  answer = start_call("fetch_icon", {{"url", "https://a.example/favicon.ico"}});
  for (int hop = 0; hop <= kMaxIconRedirects; ++hop) {
    ASSERT_EQ(fetches_asked(windows_).size(), 1u) << hop;
    ASSERT_TRUE(windows_.answer_image_fetch(redirect("https://a.example/favicon.ico?" + std::to_string(hop))));
  }
  outcome = answer.get();
  EXPECT_EQ(outcome.error, "fetch_icon: too many redirects");
  EXPECT_TRUE(windows_.image_fetches().empty());
}

TEST_F(FetchIcon, ArgumentsAndCallersAreCheckedBeforeAnythingIsFetched) {
  struct Case {
    nlohmann::json args;
    const char* view;
    const char* window;
    const char* error;
  };
  const Case cases[] = {
      {nullptr, "main", "main", "fetch_icon: missing required argument 'url'"},
      {{{"url", 42}}, "main", "main", "fetch_icon: argument 'url' must be a string, not number"},
      {{{"url", "file:///etc/passwd"}}, "main", "main", nullptr},
      {{{"url", "talvio://localhost/favicon.ico"}}, "main", "main", nullptr},
      {{{"url", "https://example.com/account/delete"}}, "main", "main",
       "fetch_icon: not the address of a site's icon"},
      {{{"url", "https://example.com/favicon.ico"}}, "panel", "panel",
       "command 'fetch_icon' is not allowed for this page"},
      {{{"url", "https://example.com/favicon.ico"}}, "browser-bar", "browser",
       "command 'fetch_icon' is not allowed for this page"},
      {{{"url", "https://example.com/favicon.ico"}}, "browser-tab-site-2", "browser",
       "command 'fetch_icon' is not allowed for this page"},
  };
  for (const Case& c : cases) {
    auto outcome = call("fetch_icon", c.args, c.view, c.window);
    EXPECT_FALSE(outcome.ok) << c.args.dump() << " from " << c.view;
    if (c.error) {
      EXPECT_EQ(outcome.error, c.error) << c.args.dump() << " from " << c.view;
    }
  }
  EXPECT_TRUE(windows_.image_fetches().empty());
  // A home tab of a browser window is a dashboard too.
  auto home = start_call("fetch_icon", {{"url", "https://example.com/favicon.ico"}}, "browser-tab-home-1", "browser");
  ASSERT_EQ(fetches_asked(windows_).size(), 1u);
  ASSERT_TRUE(windows_.answer_image_fetch(fail("HTTP 500")));
  EXPECT_EQ(home.get().error, "fetch_icon: HTTP 500");
}

}  // namespace
}  // namespace talvio::shell
