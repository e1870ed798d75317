// What a website may use (microphone, camera, screen, notifications,
// location, clipboard reading, several downloads without a click): the
// question put to the person, and the answers remembered per web profile and
// origin.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "common/result.h"
#include "site_permissions/embargo.h"

namespace talvio::site_permissions {

enum class Permission { Microphone, Camera, Screen, Notifications, Location, ClipboardRead, AutomaticDownloads };

// "microphone", "camera", "screen", "notifications", "location", "clipboard-read",
// "automatic-downloads".
const char* permission_name(Permission permission);
std::optional<Permission> permission_from_name(const std::string& name);

// Remembered answers live in this file inside the profile folder.
inline constexpr const char* kRememberedFile = "site-permissions.json";

// One request of a website as the engine reports it. Kind names the engine
// layer does not know arrive as "" and make the request denied.
struct Request {
  std::vector<std::string> kinds;
  std::string origin;          // the origin of the page the view last committed to ("null" or "" when opaque)
  std::string profile_folder;  // the web profile of the asking view
  std::string window_label;
  std::string window_title;
  std::string view_label{};    // the asking view
  bool page_leaving = false;   // a load has started in the view and not yet committed
};

// The question shown to the person (plain text, never markup).
struct Question {
  std::vector<Permission> permissions;
  std::string origin;
  std::string profile_folder;
  std::string window_label;              // the window the dialog belongs to
  std::string view_label;                // the asking view: the dialog goes with it
  std::optional<std::string> tool_name;  // set in a tool window
  std::string message;                   // "<origin> wants to use your microphone."
  std::string detail;                    // where it was asked
  std::string deny_label = "Deny";       // the refusing button
  bool offer_remember = true;            // false: the answer is always remembered
};

struct Answer {
  bool allow = false;
  bool remember = false;
  // The question went with its tab or window before the person answered:
  // denied, and not counted as turned away.
  bool unanswered = false;
};

// The question for a request, or nothing when the request is denied without
// asking (an unknown kind, no kind, an opaque origin).
std::optional<Question> question_for(const Request& request);

// The remembered answers of one profile: {"origins": {origin: {kind: "allow"|"deny"}}}.
class RememberedAnswers {
 public:
  explicit RememberedAnswers(std::filesystem::path file, FileSteps& steps = posix_file_steps());

  // A file that cannot be read is moved aside, never lost or trusted.
  void load();
  // The answer for all of `permissions`: deny when any was denied, allow when
  // all were allowed, nothing otherwise.
  std::optional<bool> answer(const std::string& origin, const std::vector<Permission>& permissions) const;
  // Records the answer and writes the file atomically.
  Status remember(const std::string& origin, const std::vector<Permission>& permissions, bool allow);

 private:
  std::filesystem::path file_;
  FileSteps& steps_;  // tests fail one step of the save
  nlohmann::json origins_ = nlohmann::json::object();
};

// Decides requests: a page on its way out (its view has started loading the
// next page) is denied without asking; then remembered answers; then an
// origin embargoed for a kind (embargo.h) is denied without asking; else the
// person is asked, once per view, origin and kinds at a time: a repeat while
// that question waits shares its answer.
class PermissionBroker {
 public:
  using Ask = std::function<void(const Question&, std::function<void(Answer)>)>;

  // `clock`: the time embargoes run by (the steady clock when empty).
  explicit PermissionBroker(Ask ask, Embargo::Clock clock = {});
  void set_ask(Ask ask);

  // `done(allow)` is called exactly once, possibly from another thread.
  void decide(const Request& request, std::function<void(bool allow)> done);

  // The remembered answer of one kind, asked nothing.
  std::optional<bool> remembered(const std::string& profile_folder, const std::string& origin, Permission permission);
  // Sets the remembered answer as if the person had given it.
  Status remember(const std::string& profile_folder, const std::string& origin, Permission permission, bool allow);

 private:
  // Profile folder, view, origin and the kinds asked, in order.
  using QuestionKey = std::tuple<std::string, std::string, std::string, std::string>;

  RememberedAnswers& answers_for(const std::string& profile_folder);
  void record(const Question& question, const Answer& answer);
  void answer_all(const QuestionKey& key, bool allow);
  bool embargoed(const Question& question);
  void count_for_embargo(const Question& question, const Answer& answer);

  std::mutex mutex_;
  Ask ask_;
  std::map<std::string, std::unique_ptr<RememberedAnswers>> profiles_;
  std::map<QuestionKey, std::vector<std::function<void(bool)>>> waiting_;  // by the question they wait for
  Embargo embargo_;
};

}  // namespace talvio::site_permissions
