// How this run lets tabs sleep and how much memory a page may take.
#pragma once

#include <filesystem>

#include "chrome/chrome_state.h"

namespace talvio::shell {

// The environment variable naming the sleep delay in seconds (default 15 minutes).
inline constexpr const char* kSleepDelayVariable = "TALVIO_SLEEP_DELAY";

// The delay from `delay_setting` (the variable's value, or null), tool and
// game windows sleeping when unseen, and the person's Keep awake choices
// read from the state file under `app_data_dir` whenever a window is due.
chrome::SleepSettings sleep_settings(const std::filesystem::path& app_data_dir, const char* delay_setting);

// The person's choices about finished tabs, read from the state file under
// `app_data_dir` at each finish; tool names from the windows' titles.
chrome::ActivitySettings activity_settings(const std::filesystem::path& app_data_dir, platform::WindowSystem& windows,
                                           std::function<void(const chrome::FinishNotice&)> send_notice,
                                           std::function<void(const std::string& tab_label)> withdraw_notice);

// The memory one web process may use before the engine ends it: half of the
// machine's memory, at least 1 GiB and at most 3 GiB (the engine's own cap).
unsigned web_memory_limit_mb(unsigned long long physical_memory_mb);
unsigned long long physical_memory_mb();

}  // namespace talvio::shell
