#include "windows/tool_profiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "chrome/window_tools.h"
#include "chrome/zoom_levels.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

namespace fs = std::filesystem;

// How long a profile whose window has just closed may take to let go of its
// folder (its views end, then its context and network process): several
// seconds on a busy machine. The wait is a worker's.
constexpr auto kReleaseWait = std::chrono::seconds(30);
constexpr auto kReleasePoll = std::chrono::milliseconds(50);
constexpr auto kClearWait = std::chrono::seconds(30);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view id) {
  std::string out(1, '\'');
  out.append(id);
  out.push_back('\'');
  return out;
}

// What lstat says of a path: 0 when there is nothing, else its mode.
Result<mode_t> link_mode(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return info.st_mode;
  if (errno == ENOENT) return mode_t{0};
  return fail("cannot look at " + path.string() + ": " + std::strerror(errno));
}

// profiles/ must be a real folder (or not there yet), never a link that would
// take the deletion elsewhere.
Status check_profiles_root(const fs::path& root) {
  auto mode = link_mode(root);
  if (!mode) return fail(mode.error());
  if (*mode != 0 && S_ISLNK(*mode)) return fail("The profiles folder is a symbolic link; nothing was deleted.");
  if (*mode != 0 && !S_ISDIR(*mode)) return fail("The profiles folder is not a folder; nothing was deleted.");
  return {};
}

bool wait_until_released(platform::WindowSystem& windows, const std::string& label, const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + kReleaseWait;
  while (windows.window_exists(label) || windows.profile_in_use(folder)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kReleasePoll);
  }
  return true;
}

Status reload_tabs(chrome::ChromeState& state, platform::WindowSystem& windows, const std::string& window_label) {
  std::vector<std::string> tabs;
  {
    auto entries = state.entries().lock();
    if (!entries) return fail(entries.error());
    auto it = (*entries)->find(window_label);
    if (it == (*entries)->end()) return {};
    for (const auto& tab : it->second.tabs) tabs.push_back(tab.label);
  }
  // A sleeping tab has no page to reload; it wakes signed out.
  for (const auto& tab : tabs) (void)windows.reload(tab);
  return {};
}

}  // namespace

bool is_copy_id(std::string_view id) {
  const auto cut = id.rfind('_');
  if (cut == std::string_view::npos || cut == 0) return false;
  const std::string_view original = id.substr(0, cut);
  const std::string_view number = id.substr(cut + 1);
  if (original.find('_') != std::string_view::npos) return false;
  if (number.empty() || number.size() > 9 || number.front() == '0') return false;
  for (char c : number) {
    if (!is_digit(c)) return false;
  }
  return std::stoul(std::string(number)) >= 2;
}

Status check_copy_id(std::string_view id) {
  if (auto status = check_tool_id(id); !status) return status;
  if (!is_copy_id(id)) {
    return fail("Only an added account's data folder can be deleted; " + quoted(id) + " is not one.");
  }
  return {};
}

Result<bool> make_copy_folder(const fs::path& app_data_dir, std::string_view id) {
  if (auto status = check_copy_id(id); !status) return fail(status.error());
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  const fs::path root = app_data_dir / "profiles";
  if (auto status = check_profiles_root(root); !status) return fail(status.error());
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return fail("cannot make " + root.string() + ": " + error.message());
  const fs::path folder = tool_profile_folder(app_data_dir, id);
  // mkdir fails on anything already there, a dangling link included.
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return false;
  return fail("cannot make " + folder.string() + ": " + std::strerror(errno));
}

Status delete_copy_folder(platform::WindowSystem& windows, const fs::path& app_data_dir, std::string_view id,
                          bool close_window) {
  if (auto status = check_copy_id(id); !status) return status;
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  const std::string label = std::string(kToolLabelPrefix) + std::string(id);
  if (windows.window_exists(label)) {
    if (close_window) {
      // Its pages' processes end first, so no page can hold its closing
      // views, and with them the profile, open.
      for (const auto& view : windows.web_views(label)) {
        if (view.label.find("-tab-site-") != std::string::npos) (void)windows.end_web_process(view.label);
      }
      if (auto status = windows.close_window(label); !status) return status;
    } else {
      return fail("The window of " + quoted(id) + " is open; close it before deleting its data. Nothing was deleted.");
    }
  }
  if (auto status = check_profiles_root(app_data_dir / "profiles"); !status) return status;
  const fs::path folder = tool_profile_folder(app_data_dir, id);
  auto mode = link_mode(folder);
  if (!mode) return fail(mode.error());
  if (*mode == 0) return {};
  if (S_ISLNK(*mode)) return fail("The data folder of " + quoted(id) + " is a symbolic link; nothing was deleted.");
  if (!S_ISDIR(*mode)) return fail("The data of " + quoted(id) + " is not a folder; nothing was deleted.");
  if (!wait_until_released(windows, label, folder.string())) {
    return fail("The data of " + quoted(id) + " is still in use; nothing was deleted. Try again in a moment.");
  }
  // remove_all takes links inside the folder away without following them.
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) return fail("could not delete " + folder.string() + ": " + error.message());
  return {};
}

Status clear_tool_data(chrome::ChromeState& state, platform::WindowSystem& windows, const fs::path& app_data_dir,
                       std::string_view id) {
  if (auto status = check_tool_id(id); !status) return status;
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  if (windows.on_main_thread()) return fail("cannot wait for the engine on the main thread");
  const fs::path folder = tool_profile_folder(app_data_dir, id);
  auto mode = link_mode(folder);
  if (!mode) return fail(mode.error());
  if (*mode == 0) return {};  // never opened: nothing kept
  if (!S_ISDIR(*mode)) return fail("The data folder of " + quoted(id) + " is not a real folder; nothing was cleared.");
  auto answer = std::make_shared<std::promise<Status>>();
  auto future = answer->get_future();
  windows.clear_profile_data(folder.string(), [answer](Status status) { answer->set_value(std::move(status)); });
  if (future.wait_for(kClearWait) != std::future_status::ready) return fail("the engine did not clear the data in time");
  if (auto status = future.get(); !status) return status;
  return reload_tabs(state, windows, std::string(kToolLabelPrefix) + std::string(id));
}

Status reset_tool_zoom(chrome::Chrome& chrome, const fs::path& app_data_dir, std::string_view id) {
  if (auto status = check_tool_id(id); !status) return status;
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  const std::string label = std::string(kToolLabelPrefix) + std::string(id);
  if (chrome.windows.window_exists(label)) {
    if (auto reset = chrome::chrome_zoom(chrome, label, "reset"); !reset) return fail(reset.error());
  }
  const fs::path folder = tool_profile_folder(app_data_dir, id);
  auto mode = link_mode(folder);
  if (!mode) return fail(mode.error());
  if (*mode == 0 || !S_ISDIR(*mode)) return {};  // nothing remembered, and no folder made for it
  return chrome.state.zoom_levels().remember(folder, chrome::kWholeProfile, 1.0);
}

Result<std::uint64_t> tool_data_size(const fs::path& app_data_dir, std::string_view id) {
  if (auto status = check_tool_id(id); !status) return fail(status.error());
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  const fs::path folder = tool_profile_folder(app_data_dir, id);
  auto mode = link_mode(folder);
  if (!mode) return fail(mode.error());
  if (*mode == 0 || !S_ISDIR(*mode)) return std::uint64_t{0};
  std::uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code size_error;
    if (it->is_regular_file(size_error) && !it->is_symlink(size_error)) {
      const auto size = it->file_size(size_error);
      if (!size_error) bytes += size;
    }
  }
  return bytes;
}

}  // namespace talvio::windows
