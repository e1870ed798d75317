#include "shell/sleep_setup.h"

#include <unistd.h>

#include <algorithm>

#include "store/state_store.h"
#include "windows/keep_awake.h"
#include "windows/notify_choices.h"
#include "windows/window_list.h"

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

chrome::ActivitySettings activity_settings(const std::filesystem::path& app_data_dir, platform::WindowSystem& windows,
                                           std::function<void(const chrome::FinishNotice&)> send_notice,
                                           std::function<void(const std::string&)> withdraw_notice) {
  chrome::ActivitySettings settings;
  const std::filesystem::path store_dir = app_data_dir / "store";
  settings.notify_when_done = [store_dir](const std::string& window_label, const std::string& page_uri) {
    auto text = store::read_state(store_dir);
    return windows::notify_when_done(text ? *text : "", window_label, page_uri);
  };
  settings.do_not_disturb = [store_dir] {
    auto text = store::read_state(store_dir);
    return text && windows::do_not_disturb(*text);
  };
  settings.tool_name = [store_dir, &windows](const std::string& window_label, const std::string& page_uri) {
    if (!windows::sleeps_when_unseen(window_label)) {
      auto text = store::read_state(store_dir);
      std::string name = text ? windows::own_link_name(*text, page_uri) : "";
      return name.empty() ? std::string("Browser") : name;
    }
    auto info = windows.window_info(window_label);
    return windows::display_name_of(window_label, info ? Result<std::string>(info->title)
                                                       : Result<std::string>(fail(info.error())));
  };
  settings.send_notice = std::move(send_notice);
  settings.withdraw_notice = std::move(withdraw_notice);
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
