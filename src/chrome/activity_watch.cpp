#include "chrome/activity_watch.h"

#include "common/text.h"

namespace talvio::chrome {

Activity window_activity(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (!entries) return Activity::Idle;
  auto it = (*entries)->find(window_label);
  if (it == (*entries)->end()) return Activity::Idle;
  Activity out = Activity::Idle;
  for (const auto& tab : it->second.tabs) out = strongest(out, tab.activity.activity());
  return out;
}

std::string finish_notice_body(const std::string& page_title) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < page_title.size() && kept < kFinishNoticeBodyCharacters;) {
    const char32_t cp = text::next_code_point(page_title, i);
    if (text::is_control(cp) || text::is_format(cp)) continue;
    text::append_utf8(out, cp);
    ++kept;
  }
  return out;
}

}  // namespace talvio::chrome
