#include "site_permissions/site_permissions.h"

#include <algorithm>
#include <cstdio>

#include "store/file_ops.h"

namespace talvio::site_permissions {
namespace {

using nlohmann::json;

struct Kind {
  Permission permission;
  const char* name;
  const char* phrase;
};

constexpr Kind kKinds[] = {
    {Permission::Microphone, "microphone", "use your microphone"},
    {Permission::Camera, "camera", "use your camera"},
    {Permission::Screen, "screen", "share your screen"},
    {Permission::Notifications, "notifications", "show notifications"},
    {Permission::Location, "location", "know your location"},
    {Permission::ClipboardRead, "clipboard-read", "read your clipboard"},
    {Permission::AutomaticDownloads, "automatic-downloads", "download several files"},
};

const Kind& kind_of(Permission permission) {
  return *std::find_if(std::begin(kKinds), std::end(kKinds),
                       [&](const Kind& k) { return k.permission == permission; });
}

bool has(const std::vector<Permission>& list, Permission p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

std::string what_is_asked(const std::vector<Permission>& permissions) {
  std::vector<std::string> phrases;
  bool both = has(permissions, Permission::Microphone) && has(permissions, Permission::Camera);
  for (Permission p : permissions) {
    if (both && p == Permission::Camera) continue;
    phrases.push_back(both && p == Permission::Microphone ? "use your microphone and camera" : kind_of(p).phrase);
  }
  std::string out;
  for (size_t i = 0; i < phrases.size(); ++i) out += (i ? " and " : "") + phrases[i];
  return out;
}

constexpr std::string_view kToolTitlePrefix = "Talvio \u2014 ";

std::optional<std::string> tool_name_of(const Request& request) {
  if (request.window_label.rfind("tool-", 0) != 0) return std::nullopt;
  if (request.window_title.rfind(kToolTitlePrefix, 0) != 0) return std::nullopt;
  return request.window_title.substr(kToolTitlePrefix.size());
}

bool well_formed(const json& origins) {
  if (!origins.is_object()) return false;
  for (const auto& [origin, kinds] : origins.items()) {
    if (!kinds.is_object()) return false;
    for (const auto& [kind, value] : kinds.items()) {
      if (!permission_from_name(kind) || !value.is_string() || (value != "allow" && value != "deny")) return false;
    }
  }
  return true;
}

}  // namespace

const char* permission_name(Permission permission) { return kind_of(permission).name; }

std::optional<Permission> permission_from_name(const std::string& name) {
  for (const Kind& kind : kKinds) {
    if (name == kind.name) return kind.permission;
  }
  return std::nullopt;
}

std::optional<Question> question_for(const Request& request) {
  if (request.kinds.empty() || request.origin.empty() || request.origin == "null") return std::nullopt;
  Question question;
  for (const std::string& name : request.kinds) {
    auto permission = permission_from_name(name);
    if (!permission) return std::nullopt;
    if (!has(question.permissions, *permission)) question.permissions.push_back(*permission);
  }
  question.origin = request.origin;
  question.profile_folder = request.profile_folder;
  question.window_label = request.window_label;
  question.view_label = request.view_label;
  question.tool_name = tool_name_of(request);
  question.message = request.origin + " wants to " + what_is_asked(question.permissions) + ".";
  question.detail = question.tool_name ? "Asked in the tool window \u201c" + *question.tool_name + "\u201d."
                                       : "Asked in a browser tab.";
  // Asked once per site, like a browser's: the answer is always kept.
  if (question.permissions == std::vector<Permission>{Permission::AutomaticDownloads}) {
    question.message = "This site wants to download several files";
    question.detail = request.origin + "\n" + question.detail;
    question.deny_label = "Block";
    question.offer_remember = false;
  }
  return question;
}

RememberedAnswers::RememberedAnswers(std::filesystem::path file, FileSteps& steps)
    : file_(std::move(file)), steps_(steps) {}

void RememberedAnswers::load() {
  origins_ = json::object();
  auto text = store::read_whole_file(file_);
  if (!text || !*text) return;
  json document = json::parse(**text, nullptr, false);
  if (document.is_object() && well_formed(document.value("origins", json::object()))) {
    origins_ = document.value("origins", json::object());
    return;
  }
  std::filesystem::path aside = file_;
  aside += ".unreadable";
  std::error_code ignored;
  std::filesystem::rename(file_, aside, ignored);
  std::fprintf(stderr, "talvio: %s could not be read; kept as %s\n", file_.c_str(), aside.c_str());
}

std::optional<bool> RememberedAnswers::answer(const std::string& origin,
                                              const std::vector<Permission>& permissions) const {
  auto site = origins_.find(origin);
  if (site == origins_.end() || permissions.empty()) return std::nullopt;
  bool all_allowed = true;
  for (Permission p : permissions) {
    auto value = site->find(permission_name(p));
    if (value == site->end()) {
      all_allowed = false;
    } else if (*value == "deny") {
      return false;
    }
  }
  return all_allowed ? std::optional<bool>(true) : std::nullopt;
}

Status RememberedAnswers::remember(const std::string& origin, const std::vector<Permission>& permissions,
                                   bool allow) {
  json& site = origins_[origin];
  if (!site.is_object()) site = json::object();
  for (Permission p : permissions) site[permission_name(p)] = allow ? "allow" : "deny";
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (error) return fail("cannot create " + file_.parent_path().string() + ": " + error.message());
  json document = {{"origins", origins_}};
  return write_file_atomically(file_, document.dump(2, ' ', false, json::error_handler_t::replace) + "\n", steps_);
}

PermissionBroker::PermissionBroker(Ask ask, Embargo::Clock clock)
    : ask_(std::move(ask)), embargo_(std::move(clock)) {}

void PermissionBroker::set_ask(Ask ask) {
  std::lock_guard<std::mutex> lock(mutex_);
  ask_ = std::move(ask);
}

RememberedAnswers& PermissionBroker::answers_for(const std::string& profile_folder) {
  auto& slot = profiles_[profile_folder];
  if (!slot) {
    slot = std::make_unique<RememberedAnswers>(std::filesystem::path(profile_folder) / kRememberedFile);
    slot->load();
  }
  return *slot;
}

void PermissionBroker::decide(const Request& request, std::function<void(bool)> done) {
  // Whatever it asks, the page is about to give way to the next one.
  if (request.page_leaving) return done(false);
  std::optional<Question> question = question_for(request);
  if (!question || question->profile_folder.empty()) return done(false);
  std::string kinds;
  for (Permission p : question->permissions) kinds += std::string(permission_name(p)) + " ";
  const QuestionKey key{question->profile_folder, request.view_label, question->origin, kinds};
  const bool refused_unasked = embargoed(*question);
  std::optional<bool> known;
  Ask ask;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    known = answers_for(question->profile_folder).answer(question->origin, question->permissions);
    if (!known && refused_unasked) known = false;
    ask = ask_;
    if (!known && ask) {
      auto& waiters = waiting_[key];
      waiters.push_back(std::move(done));
      if (waiters.size() > 1) return;  // the question is already out
    }
  }
  // Answered outside the lock: `done` may call back into the engine.
  if (known) return done(*known);
  if (!ask) return done(false);
  ask(*question, [this, question = *question, key](Answer answer) {
    if (answer.remember || (!question.offer_remember && !answer.unanswered)) record(question, answer);
    count_for_embargo(question, answer);
    answer_all(key, answer.allow);
  });
}

// Embargoed for any of the kinds asked: denied without asking.
bool PermissionBroker::embargoed(const Question& question) {
  return std::any_of(question.permissions.begin(), question.permissions.end(), [&](Permission p) {
    return embargo_.holds({question.profile_folder, question.origin, permission_name(p)});
  });
}

void PermissionBroker::count_for_embargo(const Question& question, const Answer& answer) {
  if (answer.unanswered) return;
  const bool turned_away = !answer.allow && !answer.remember;
  for (Permission p : question.permissions) {
    const Embargo::Key key{question.profile_folder, question.origin, permission_name(p)};
    if (turned_away) {
      embargo_.dismissed(key);
    } else {
      embargo_.answered(key);
    }
  }
}

void PermissionBroker::answer_all(const QuestionKey& key, bool allow) {
  std::vector<std::function<void(bool)>> waiters;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = waiting_.find(key);
    if (it == waiting_.end()) return;
    waiters = std::move(it->second);
    waiting_.erase(it);
  }
  for (auto& waiter : waiters) waiter(allow);
}

void PermissionBroker::record(const Question& question, const Answer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Status status = answers_for(question.profile_folder).remember(question.origin, question.permissions, answer.allow);
  if (!status) std::fprintf(stderr, "talvio: cannot remember a site permission: %s\n", status.error().c_str());
}

std::optional<bool> PermissionBroker::remembered(const std::string& profile_folder, const std::string& origin,
                                                 Permission permission) {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_for(profile_folder).answer(origin, {permission});
}

Status PermissionBroker::remember(const std::string& profile_folder, const std::string& origin, Permission permission,
                                  bool allow) {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_for(profile_folder).remember(origin, {permission}, allow);
}

}  // namespace talvio::site_permissions
