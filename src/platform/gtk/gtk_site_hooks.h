// What the engine reports about downloads and site permission requests, as
// plain C++ values; the decisions are made above the platform layer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace talvio::platform::gtk {

struct DownloadStart {
  uint64_t id = 0;
  std::string partial_path;  // where the engine writes the bytes
};

// Called on the main thread. Without `begin` every download is cancelled.
struct DownloadHooks {
  std::function<Result<DownloadStart>(const std::string& suggested_name)> begin;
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

// The entries of a context menu as shown ("-" for a separator), for tests.
using ContextMenuObserver = std::function<void(const std::string& view_label, const std::vector<std::string>& entries)>;

// The person's answer in the permission dialog; `unanswered`: the dialog
// went with its tab or window first.
using PermissionDialogDone = std::function<void(bool allow, bool remember, bool unanswered)>;

// A site's (or a proxy's) request for a name and password.
struct SiteSignInRequest {
  std::string origin;  // scheme, host and port of who asks
  std::string profile_folder;
  bool retry = false;  // the last name and password were not accepted
  bool proxy = false;
};
struct SignInDialogText {
  std::string message;
  std::string detail;
};
// Called on the main thread. Without `ask` no dialog is shown.
struct SignInHooks {
  // The dialog's text, or nothing: refused without asking, the page shows the site's refusal.
  std::function<std::optional<SignInDialogText>(const SiteSignInRequest&)> ask;
  // The person signed in or cancelled; not called when the dialog went with its tab or window.
  std::function<void(const SiteSignInRequest&, bool signed_in)> answered;
};

}  // namespace talvio::platform::gtk
