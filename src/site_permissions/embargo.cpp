#include "site_permissions/embargo.h"

#include <cstdio>

namespace talvio::site_permissions {

Embargo::Embargo(Clock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point Embargo::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool Embargo::holds(const Key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(key);
  return it != counts_.end() && it->second.until && now() < *it->second.until;
}

bool Embargo::dismissed(const Key& key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Count& count = counts_[key];
    ++count.dismissals;
    const auto at = now();
    if (count.dismissals < kDismissalsBeforeEmbargo || (count.until && at < *count.until)) return false;
    count.until = at + kEmbargoLength;
  }
  std::fprintf(stderr, "talvio: %s was turned away %d times for %s; its requests are refused without asking"
               " for 7 days or until Talvio quits\n",
               key.origin.c_str(), kDismissalsBeforeEmbargo, key.kind.c_str());
  return true;
}

void Embargo::answered(const Key& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.erase(key);
}

}  // namespace talvio::site_permissions
