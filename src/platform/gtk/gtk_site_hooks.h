// What the engine reports about downloads and site permission requests, as
// plain C++ values; the decisions are made above the platform layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace talvio::platform::gtk {

struct DownloadStart {
  uint64_t id = 0;
  std::string partial_path;  // where the engine writes the bytes
};

// A download as the engine starts it, and who started it.
struct DownloadBegun {
  std::string suggested_name;
  std::string origin;  // of the page the starting view last committed to
  std::string view_label;  // empty when no view started it
  std::string profile_folder;
  std::string window_label;
  std::string window_title;
  bool user_gesture = false;  // the navigation behind it came from a click or key press
};

// Called on the main thread; `begin`'s answer may come later, from any
// thread, and the download waits for it. Without `begin` every download is
// cancelled.
struct DownloadHooks {
  std::function<void(const DownloadBegun& download, std::function<void(Result<DownloadStart>)> answer)> begin;
  std::function<void(uint64_t id)> finished;
  std::function<void(uint64_t id, const std::string& reason)> failed;
};

// A website's request to use something. Kinds: "microphone", "camera",
// "screen", "notifications", "location", "clipboard-read"; "" for a kind
// this layer does not know.
struct SitePermissionRequest {
  std::vector<std::string> kinds;
  std::string origin;  // of the page the view last committed to
  std::string view_label;
  bool page_leaving = false;  // the view has started loading the next page
  std::string profile_folder;
  std::string window_label;
  std::string window_title;
};
// `decide(allow)` may be called from any thread, once.
using SitePermissionHandler =
    std::function<void(const SitePermissionRequest& request, std::function<void(bool allow)> decide)>;

// A notice a site's page shows (Web Notifications), as plain text.
struct SiteNoticeShown {
  std::string origin;  // of the page the view last committed to
  std::string profile_folder;
  std::string view_label;
  std::string title;
  std::string body;
};
using SiteNoticeHandler = std::function<void(const SiteNoticeShown& notice)>;

// The entries of a context menu as shown ("-" for a separator), for tests.
using ContextMenuObserver = std::function<void(const std::string& view_label, const std::vector<std::string>& entries)>;

// The person's answer in the permission dialog.
using PermissionDialogDone = std::function<void(bool allow, bool remember)>;

}  // namespace talvio::platform::gtk
