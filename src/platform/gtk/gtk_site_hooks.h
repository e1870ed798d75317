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

// A site view's context menu over selected text offers to ask a tool about
// it: `label` names the entry (asked each time the menu opens), `ask` gets
// the selection as the page's own text, read where its scripts cannot meddle.
struct AskAboutHooks {
  std::function<std::string()> label;
  std::function<void(const std::string& selection)> ask;
};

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

// A request to print a view's page: the page's print() or the person's print.
struct PrintRequest {
  std::string view_label;
  std::string page_uri;    // the address the view last committed to
  bool by_person = false;  // the person's print (Ctrl+P), not the page's script
  // The person's last click or key press in the view: how long ago, and its
  // number in the view's count of presses; none before the first.
  std::optional<int64_t> input_age_ms;
  uint64_t input_serial = 0;
};
enum class PrintDialogEnd { Printed, Cancelled, Gone };
// Called on the main thread. Without `may_show` only the person's prints show.
struct PrintHooks {
  std::function<bool(const PrintRequest& request)> may_show;
  std::function<void(const std::string& view_label, PrintDialogEnd end)> ended;
};
// A print dialog as it was shown, for tests.
struct PrintDialogInfo {
  std::string view_label;
  std::string window_label;  // the window it belongs to
  bool by_person = false;
  bool open = false;
  bool modal = false;
};

}  // namespace talvio::platform::gtk
