#include "chrome/history_back.h"

namespace talvio::chrome {

unsigned back_steps(const std::vector<platform::HistoryEntry>& entries) {
  if (entries.size() < 2) return 0;
  if (!entries[0].page_made) return 1;
  std::size_t index = 1;
  while (index < entries.size() && entries[index].page_made) ++index;
  if (index == entries.size()) return static_cast<unsigned>(entries.size() - 1);
  // entries[index] made the flood; the page before it, when there is one.
  return static_cast<unsigned>(index + 1 < entries.size() ? index + 1 : index);
}

Status go_back_as_meant(platform::WindowSystem& windows, const std::string& view) {
  auto history = windows.back_history(view);
  if (!history) return windows.go_back(view);
  const unsigned steps = back_steps(*history);
  if (steps <= 1) return windows.go_back(view);
  const platform::HistoryEntry& target = (*history)[steps];
  // Gone from the engine's history: loaded again by its address.
  if (target.dropped) return windows.navigate(view, platform::PageAddress::web(target.uri));
  return windows.go_back_steps(view, steps);
}

}  // namespace talvio::chrome
