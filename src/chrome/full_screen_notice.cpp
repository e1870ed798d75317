#include "chrome/full_screen_notice.h"

#include "url/url.h"

namespace talvio::chrome {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

std::string without_web_scheme(std::string origin) {
  for (std::string_view scheme : {kHttps, kHttp}) {
    if (origin.starts_with(scheme)) return origin.substr(scheme.size());
  }
  return origin;
}

}  // namespace

std::string notice_origin(const std::string& committed_uri) {
  if (committed_uri.empty()) return {};
  url::ParseResult parsed = url::parse(committed_uri);
  if (!parsed) return {};
  std::string origin = url::api::origin(parsed.url());
  if (origin == "null") return {};
  // A tuple origin is ASCII: its host is serialised in its ASCII form.
  std::string shown = without_web_scheme(std::move(origin));
  if (shown.size() <= kMaxNoticeOriginCharacters) return shown;
  return "\u2026" + shown.substr(shown.size() - (kMaxNoticeOriginCharacters - 1));
}

platform::WindowNotice full_screen_notice(const std::string& committed_uri) {
  const std::string origin = notice_origin(committed_uri);
  platform::WindowNotice notice;
  notice.title = (origin.empty() ? std::string("This page") : origin) + " is now full screen";
  notice.detail = kFullScreenExitHint;
  notice.shown_for = kFullScreenNoticeTime;
  return notice;
}

void show_full_screen_notice(Chrome& chrome, const std::string& window_label, const std::string& tab_label) {
  // The committed page, never a load in progress: a page may start loading
  // the site it imitates and fill the screen before that page commits.
  auto committed = chrome.windows.committed_uri(tab_label);
  (void)chrome.windows.show_notice(window_label, full_screen_notice(committed ? *committed : ""));
}

void hide_full_screen_notice(Chrome& chrome, const std::string& window_label) {
  (void)chrome.windows.hide_notice(window_label);
}

}  // namespace talvio::chrome
