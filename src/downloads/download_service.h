// Downloads of every web view: whether a page may start one, where each file
// goes, the list of this run's downloads, and the desktop notice when one is
// complete or has failed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "downloads/download_folder.h"

namespace talvio::downloads {

struct Notice {
  std::string title;
  std::string body;
};

Notice completion_notice(const std::string& file_name);
Notice failure_notice(const std::string& file_name, const std::string& reason);

// A download the engine started, and who started it.
struct DownloadRequest {
  std::string suggested;       // the website's name for the file
  std::string origin;          // of the page the view last committed to
  std::string profile_folder;
  std::string view_label;      // empty: the program's own download
  std::string window_label;
  std::string window_title;
  bool user_gesture = false;   // started by the person's click or key press
};

// A page may start one download of its own (no click) per view and origin;
// each further one needs the site's permission for automatic downloads.
class AutomaticDownloads {
 public:
  // The remembered answer for a site, if any.
  using Remembered = std::function<std::optional<bool>(const std::string& profile, const std::string& origin)>;
  // Asks the person (once per site: the answer is remembered); `done(allow)`
  // may come from another thread.
  using Ask = std::function<void(const DownloadRequest&, std::function<void(bool allow)>)>;

  AutomaticDownloads(Remembered remembered, Ask ask);

  // Whether the download may go ahead; `asking()` is called first when the
  // person is asked.
  void decide(const DownloadRequest& request, const std::function<void()>& asking,
              std::function<void(bool allow)> done);

 private:
  Remembered remembered_;
  Ask ask_;
  std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> used_;  // view and origin that had their free one
};

enum class DownloadState { Waiting, Running, Complete, Failed, Blocked };
const char* state_name(DownloadState state);  // "waiting", "running", "complete", "failed", "blocked"

// One download of this run, as the download list shows it.
struct DownloadEntry {
  uint64_t number = 0;  // in the order they started
  std::string name;     // the file's name (the site's suggestion until it has one)
  std::string origin;
  DownloadState state = DownloadState::Waiting;
  std::filesystem::path path;  // the saved file once complete
  std::string reason;          // why it failed or was blocked
};

class DownloadService {
 public:
  using Notify = std::function<void(const Notice&)>;
  using Started = std::function<void(Result<Reservation>)>;

  struct Setup {
    std::filesystem::path folder;
    std::filesystem::path journal;  // see DownloadFolder
    Notify notify;
    AutomaticDownloads::Remembered remembered;
    AutomaticDownloads::Ask ask;
  };
  explicit DownloadService(Setup setup);

  const std::filesystem::path& folder() const { return folder_.folder(); }

  // A new download: `started` gets its id and partial file, or why it may
  // not go ahead; possibly later (the person is asked) and from another thread.
  void request(const DownloadRequest& request, Started started);
  // All bytes arrived: the file gets its name and the person a notice.
  Result<std::filesystem::path> finished(uint64_t id);
  // Failed or cancelled: the partial file goes, the person gets a notice.
  void failed(uint64_t id, const std::string& reason);
  // On quitting: downloads still running leave nothing behind.
  void abandon_all();
  // At start: what an earlier run left behind goes (see DownloadFolder).
  size_t remove_left_behind() { return folder_.remove_left_behind(); }

  std::vector<DownloadEntry> list() const;
  size_t running() const { return folder_.running(); }

 private:
  uint64_t add_entry(const DownloadRequest& request, DownloadState state);
  void update(uint64_t number, const std::function<void(DownloadEntry&)>& change);
  void start(uint64_t number, const std::string& suggested, const Started& started);
  // The list entry of a running download, taken off the running ones.
  std::optional<uint64_t> take_running(uint64_t id);

  DownloadFolder folder_;
  Notify notify_;
  AutomaticDownloads automatic_;
  mutable std::mutex mutex_;
  std::vector<DownloadEntry> entries_;
  std::map<uint64_t, uint64_t> running_;  // reservation id to entry number
};

}  // namespace talvio::downloads
