// A site that is turned away again and again stops being asked: after its
// third dismissal of one kind of question (a permission denied without
// remembering, a question closed, a sign-in cancelled), its requests of that
// kind are refused without asking for a week.
//
// Kept in memory only: an embargo the person never chose must not outlive
// the program, where nothing would show it or let it be lifted; quitting
// lifts it. A page that asks without end is still held to three questions a
// run instead of one per reload.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace talvio::site_permissions {

inline constexpr int kDismissalsBeforeEmbargo = 3;
inline constexpr std::chrono::hours kEmbargoLength{24 * 7};

// The kind of question a dismissal counts for, beside the permission names.
inline constexpr const char* kSignInKind = "sign-in";

class Embargo {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Dismissals are counted per web profile, origin and kind of question.
  struct Key {
    std::string profile_folder;
    std::string origin;
    std::string kind;
    auto operator<=>(const Key&) const = default;
  };

  // `clock`: the time embargoes run by (the steady clock when empty).
  explicit Embargo(Clock clock = {});

  // Whether requests of `key` are refused without asking now.
  bool holds(const Key& key);
  // The person turned the question away. True when this starts an embargo
  // (logged). Once an embargo has run out, the next dismissal starts another.
  bool dismissed(const Key& key);
  // The person answered (allowed, or denied for good): counting starts again.
  void answered(const Key& key);

 private:
  struct Count {
    int dismissals = 0;
    std::optional<std::chrono::steady_clock::time_point> until;
  };

  std::chrono::steady_clock::time_point now() const;

  Clock clock_;
  std::mutex mutex_;
  std::map<Key, Count> counts_;
};

}  // namespace talvio::site_permissions
