#include "site_notices/site_notices.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"

namespace talvio::site_notices {
namespace {

// Plain text the way a person reads it: no controls or format characters
// that could hide or reorder it; line breaks kept where `lines` allows.
std::string plain_text(std::string_view text, std::size_t max_characters, bool lines) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size() && kept < max_characters;) {
    char32_t cp = text::next_code_point(text, i);
    if (cp == '\t' || (cp == '\n' && !lines)) cp = ' ';
    if (cp != '\n' && (text::is_control(cp) || text::is_format(cp))) continue;
    text::append_utf8(out, cp);
    ++kept;
  }
  return out;
}

Clock steady_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

// One site within one profile: the answers are kept per profile.
std::string site_key(const std::string& profile, const std::string& origin) { return profile + '\n' + origin; }

}  // namespace

DesktopNotice desktop_notice(const SiteNotice& notice) {
  DesktopNotice out;
  out.origin = notice.origin;
  out.profile_folder = notice.profile_folder;
  const std::string origin = plain_text(notice.origin, kMaxTitleCharacters, false);
  out.title = plain_text(notice.title, kMaxTitleCharacters, false);
  if (out.title.find_first_not_of(' ') == std::string::npos) out.title = origin;
  out.body = origin;
  std::string text = plain_text(notice.body, kMaxBodyCharacters, true);
  if (!text.empty()) out.body += "\n" + text;
  out.turn_off = "Turn off notices from " + origin;
  return out;
}

bool RateLimit::admit(const std::string& site, std::chrono::steady_clock::time_point now) {
  auto& shown = shown_[site];
  // Older than the window, or ahead of a clock that was set back: forgotten.
  std::erase_if(shown, [&](auto at) { return at + limit_.window <= now || at > now; });
  if (shown.size() >= limit_.notices) return false;
  shown.push_back(now);
  return true;
}

SiteNotices::SiteNotices(Send send, TurnedOff turned_off, TurnOff turn_off, Clock clock, Limit limit)
    : send_(std::move(send)),
      turned_off_(std::move(turned_off)),
      turn_off_(std::move(turn_off)),
      clock_(clock ? std::move(clock) : steady_clock()),
      limit_(limit) {}

void SiteNotices::set_clock(Clock clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = clock ? std::move(clock) : steady_clock();
}

void SiteNotices::show(const SiteNotice& notice) {
  // A page without an origin of its own cannot be named, nor turned off.
  if (notice.origin.empty() || notice.origin == "null") return;
  if (turned_off_ && turned_off_(notice.profile_folder, notice.origin)) return;
  const std::string site = site_key(notice.profile_folder, notice.origin);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!limit_.admit(site, clock_())) return note_dropped(site, notice.origin);
    note_shown(site, notice.origin);
  }
  if (send_) send_(desktop_notice(notice));
}

void SiteNotices::note_dropped(const std::string& site, const std::string& origin) {
  if (dropped_[site]++ == 0) {
    std::fprintf(stderr, "talvio: %s sends notices too fast; dropping them for a while\n", origin.c_str());
  }
}

void SiteNotices::note_shown(const std::string& site, const std::string& origin) {
  auto it = dropped_.find(site);
  if (it == dropped_.end()) return;
  std::fprintf(stderr, "talvio: dropped %zu notices from %s\n", it->second, origin.c_str());
  dropped_.erase(it);
}

void SiteNotices::turn_off(const std::string& profile_folder, const std::string& origin) {
  if (!turn_off_ || origin.empty()) return;
  Status status = turn_off_(profile_folder, origin);
  if (!status) std::fprintf(stderr, "talvio: cannot turn off notices from %s: %s\n", origin.c_str(), status.error().c_str());
}

}  // namespace talvio::site_notices
