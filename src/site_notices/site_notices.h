// Notices a site's page shows (Web Notifications) on their way to the
// desktop: each names the site it came from, is plain text, comes at most a
// few at a time from one site, and can be turned off for that site.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace talvio::site_notices {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// At most `notices` per site within any `window`; the rest are dropped.
struct Limit {
  std::size_t notices = 3;
  std::chrono::milliseconds window{5000};
};

inline constexpr std::size_t kMaxTitleCharacters = 200;
inline constexpr std::size_t kMaxBodyCharacters = 1000;

// A notice as the page gave it.
struct SiteNotice {
  std::string origin;
  std::string profile_folder;
  std::string title;
  std::string body;
};

// What the desktop is sent, all plain text.
struct DesktopNotice {
  std::string title;      // the page's title, or the origin when it gave none
  std::string body;       // the origin, then the page's text on the next line
  std::string origin;
  std::string profile_folder;
  std::string turn_off;   // the label of the button that turns the site's notices off
};

// Control and format characters go (a line break stays in the body), and
// each part is cut to its length.
DesktopNotice desktop_notice(const SiteNotice& notice);

// How many notices each site has had lately, on a clock of its own.
class RateLimit {
 public:
  explicit RateLimit(Limit limit) : limit_(limit) {}
  // Whether one more may go now; counted when it may.
  bool admit(const std::string& site, std::chrono::steady_clock::time_point now);

 private:
  Limit limit_;
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> shown_;
};

class SiteNotices {
 public:
  using Send = std::function<void(const DesktopNotice&)>;
  // Whether the site's notices have been turned off (its permission denied).
  using TurnedOff = std::function<bool(const std::string& profile, const std::string& origin)>;
  // Denies the site's permission for notices and remembers it.
  using TurnOff = std::function<Status(const std::string& profile, const std::string& origin)>;

  SiteNotices(Send send, TurnedOff turned_off, TurnOff turn_off, Clock clock, Limit limit = {});

  void show(const SiteNotice& notice);
  // The person pressed a notice's button: nothing more from the site.
  void turn_off(const std::string& profile_folder, const std::string& origin);
  // Tests hold the clock still (null: the steady clock again).
  void set_clock(Clock clock);

 private:
  // Drops of one site since it last had one shown, for the log.
  void note_dropped(const std::string& site, const std::string& origin);
  void note_shown(const std::string& site, const std::string& origin);

  Send send_;
  TurnedOff turned_off_;
  TurnOff turn_off_;
  std::mutex mutex_;
  Clock clock_;
  RateLimit limit_;
  std::map<std::string, std::size_t> dropped_;
};

}  // namespace talvio::site_notices
