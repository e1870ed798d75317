#include "shell/sleep_setup.h"

#include <unistd.h>

#include <algorithm>

#include "store/state_store.h"
#include "windows/keep_awake.h"

namespace talvio::shell {

chrome::SleepSettings sleep_settings(const std::filesystem::path& app_data_dir, const char* delay_setting) {
  chrome::SleepSettings settings;
  settings.delay = chrome::sleep_delay_from_setting(delay_setting);
  settings.sleeps_when_unseen = windows::sleeps_when_unseen;
  const std::filesystem::path store_dir = app_data_dir / "store";
  settings.kept_awake = [store_dir](const std::string& window_label) {
    auto text = store::read_state(store_dir);
    return text && windows::kept_awake(*text, window_label);
  };
  return settings;
}

unsigned web_memory_limit_mb(unsigned long long physical_memory_mb) {
  return static_cast<unsigned>(std::clamp<unsigned long long>(physical_memory_mb / 2, 1024, 3072));
}

unsigned long long physical_memory_mb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size) / (1024 * 1024);
}

}  // namespace talvio::shell
