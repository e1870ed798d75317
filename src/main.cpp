// Talvio: start-up only. Builds the configuration, makes sure only one copy
// runs per data folder, opens the main window and runs the window event loop
// until the last window is gone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chrome/chrome.h"
#include "chrome/print_requests.h"
#include "chrome/activity_watch.h"
#include "chrome/sleep_scheduler.h"
#include "chrome/tab_commands.h"
#include "common/guarded.h"
#include "common/startup_trace.h"
#include "downloads/download_service.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window_system.h"
#include "shell/command_line.h"
#include "shell/command_table.h"
#include "shell/config.h"
#include "shell/dashboard_tools.h"
#include "shell/dispatcher.h"
#include "shell/shutdown.h"
#include "shell/sleep_setup.h"
#include "shell/start_requests.h"
#include "shell/store_commands.h"
#include "shell/dropped_links.h"
#include "shell/global_shortcut.h"
#include "shell/page_news.h"
#include "shell/worker_pool.h"
#include "site_notices/site_notices.h"
#include "site_permissions/sign_in.h"
#include "site_permissions/site_permissions.h"
#include "store/state_preread.h"
#include "windows/game_window.h"
#include "windows/quick_prompt.h"
#ifdef TALVIO_TEST_HOOKS
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/state_registry.h"
#include "shell/test_hooks.h"
#endif

namespace {

using namespace talvio;
namespace gtk = platform::gtk;

int stop(const std::string& message) {
  std::fprintf(stderr, "talvio: %s\n", message.c_str());
  return 1;
}

// The arguments read before anything else: --version, --help and every
// mistake are answered here, without a display.
struct StartReading {
  std::optional<shell::StartRequest> request;  // empty: the start ends with `exit_status`
  int exit_status = shell::kExitDone;
};

StartReading read_start(int argc, char** argv) {
  const shell::AppIdentity identity;
  auto request = shell::parse_start_arguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!request) {
    std::fprintf(stderr, "talvio: %s\n%s\n", request.error().c_str(), shell::kUsageLine);
    return {std::nullopt, shell::kExitUsage};
  }
  if (request->action == shell::StartAction::Version) {
    std::printf("%s %s\n", identity.product_name.c_str(), identity.version.c_str());
    return {};
  }
  if (request->action == shell::StartAction::Help) {
    std::printf("%s", shell::help_text(identity.description).c_str());
    return {};
  }
  return {std::move(request).value()};
}

// One copy per data folder: the usual folder uses the application id itself,
// another folder (a second profile, a test) an id of its own.
std::string instance_id(const std::string& identifier, std::string data_home, const std::string& home) {
  while (data_home.size() > 1 && data_home.back() == '/') data_home.pop_back();
  auto standard = (std::filesystem::path(home) / ".local" / "share").lexically_normal();
  if (std::filesystem::path(data_home).lexically_normal() == standard) return identifier;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : data_home) hash = (hash ^ c) * 1099511628211ull;
  char suffix[24];
  std::snprintf(suffix, sizeof(suffix), ".D%016llx", static_cast<unsigned long long>(hash));
  return identifier + suffix;
}

platform::WebViewOptions main_view_options() {
  platform::WebViewOptions view = shell::main_view_options();
#ifdef TALVIO_TEST_HOOKS
  // Start-up measurements wait for this line.
  view.on_load_finished = [](const std::string& uri) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "talvio: main page loaded %s\n", uri.c_str());
  };
#endif
  return view;
}

// The main window at start: its view is added (and its page starts loading)
// before the window is shown, since showing it takes a while of its own. Its
// first page gets the state read ahead with it.
bool open_main_window(platform::WindowSystem& windows, platform::WindowOptions window,
                      const std::filesystem::path& store_dir) {
  const bool visible = window.visible;
  window.visible = false;
  if (!windows.create_window(window)) return false;
  startup_trace().point("main window created");
  platform::WebViewOptions view = main_view_options();
  view.first_page_script = shell::first_store_read_ahead(store::process_state_preread(), store_dir);
  if (!windows.add_web_view(window.label, view)) return false;
  startup_trace().point("main view load requested");
  return !visible || windows.show_window(window.label);
}

gtk::DownloadHooks download_hooks(downloads::DownloadService& service) {
  gtk::DownloadHooks hooks;
  hooks.begin = [&service](const gtk::DownloadBegun& begun, std::function<void(Result<gtk::DownloadStart>)> answer) {
    service.request({begun.suggested_name, begun.origin, begun.profile_folder, begun.view_label, begun.window_label,
                     begun.window_title, begun.user_gesture},
                    [answer = std::move(answer)](Result<downloads::Reservation> reservation) {
                      if (!reservation) return answer(fail(reservation.error()));
                      answer(gtk::DownloadStart{reservation->id, reservation->partial.string()});
                    });
  };
  hooks.finished = [&service](uint64_t id) {
    if (auto saved = service.finished(id); !saved) std::fprintf(stderr, "talvio: %s\n", saved.error().c_str());
  };
  hooks.failed = [&service](uint64_t id, const std::string& reason) { service.failed(id, reason); };
  return hooks;
}

// A page's second download without a click asks the site permission.
downloads::DownloadService::Setup download_setup(const std::filesystem::path& app_data_dir,
                                                 site_permissions::PermissionBroker& permissions,
                                                 downloads::DownloadService::Notify notify) {
  const auto download_dir = gtk::user_download_dir();
  downloads::DownloadService::Setup setup;
  setup.folder = downloads::downloads_folder(download_dir ? download_dir->c_str() : nullptr, gtk::home_dir());
  setup.journal = app_data_dir / "downloads-running";
  setup.notify = std::move(notify);
  setup.remembered = [&permissions](const std::string& profile, const std::string& origin) {
    return permissions.remembered(profile, origin, site_permissions::Permission::AutomaticDownloads);
  };
  setup.ask = [&permissions](const downloads::DownloadRequest& request, std::function<void(bool)> done) {
    permissions.decide({{site_permissions::permission_name(site_permissions::Permission::AutomaticDownloads)},
                        request.origin, request.profile_folder, request.window_label, request.window_title,
                        request.view_label},
                       std::move(done));
  };
  return setup;
}

// A site's notices go to the desktop through the permission it was given,
// and the person's "turn off" denies it.
site_notices::SiteNotices make_site_notices(site_permissions::PermissionBroker& permissions,
                                            site_notices::SiteNotices::Send send) {
  using site_permissions::Permission;
  return site_notices::SiteNotices(
      std::move(send),
      [&permissions](const std::string& profile, const std::string& origin) {
        return permissions.remembered(profile, origin, Permission::Notifications) == false;
      },
      [&permissions](const std::string& profile, const std::string& origin) {
        return permissions.remember(profile, origin, Permission::Notifications, false);
      },
      nullptr);
}

site_permissions::PermissionBroker::Ask dialog_ask(gtk::GtkWindowSystem& windows) {
  return [windows = &windows](const site_permissions::Question& question,
                              std::function<void(site_permissions::Answer)> reply) {
    windows->ask_permission(
        question.window_label, question.view_label, question.message, question.detail,
        [reply](bool allow, bool remember, bool unanswered) { reply({allow, remember, unanswered}); },
        question.deny_label, question.offer_remember);
  };
}

// Each verdict on a print request, for tests.
using PrintObserver = std::function<void(const std::string& view_label, chrome::PrintVerdict verdict)>;

gtk::PrintHooks print_hooks(chrome::PrintRequests& requests, PrintObserver observe) {
  gtk::PrintHooks hooks;
  hooks.may_show = [&requests, observe](const gtk::PrintRequest& request) {
    std::optional<std::chrono::milliseconds> age;
    if (request.input_age_ms) age = std::chrono::milliseconds(*request.input_age_ms);
    auto verdict = requests.decide({request.view_label, request.page_uri, request.by_person, age, request.input_serial});
    if (observe) observe(request.view_label, verdict);
    return verdict == chrome::PrintVerdict::Show;
  };
  hooks.ended = [&requests](const std::string& view_label, gtk::PrintDialogEnd end) {
    requests.ended(view_label, end == gtk::PrintDialogEnd::Printed     ? chrome::PrintEnd::Printed
                               : end == gtk::PrintDialogEnd::Cancelled ? chrome::PrintEnd::Cancelled
                                                                       : chrome::PrintEnd::Gone);
  };
  return hooks;
}

gtk::SignInHooks sign_in_hooks(site_permissions::SignInQuestions& questions) {
  auto plain = [](const gtk::SiteSignInRequest& asked) {
    return site_permissions::SignInRequest{asked.origin, asked.profile_folder, asked.retry, asked.proxy};
  };
  gtk::SignInHooks hooks;
  hooks.ask = [&questions, plain](const gtk::SiteSignInRequest& asked) -> std::optional<gtk::SignInDialogText> {
    auto text = questions.ask(plain(asked));
    if (!text) return std::nullopt;
    return gtk::SignInDialogText{text->message, text->detail};
  };
  hooks.answered = [&questions, plain](const gtk::SiteSignInRequest& asked, bool signed_in) {
    questions.answered(plain(asked), signed_in);
  };
  return hooks;
}

#ifdef TALVIO_TEST_HOOKS
// The print dialogs shown, Cancel in one, how often each view's print
// requests got each verdict, and the time the quiet times are counted by.
PrintObserver add_print_ops(shell::TestHooks& hooks, gtk::GtkWindowSystem& windows, chrome::PrintRequests& requests) {
  hooks.add_op("print_dialogs", [&windows](const nlohmann::json&) -> Result<nlohmann::json> {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& d : windows.print_dialogs()) {
      out.push_back({{"view", d.view_label}, {"window", d.window_label}, {"byPerson", d.by_person},
                     {"open", d.open}, {"modal", d.modal}});
    }
    return out;
  });
  hooks.add_op("print_dialog_cancel", [&windows](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto view = request.find("view");
    if (view != request.end() && !view->is_string()) return fail("'view' must be a string");
    if (auto status = windows.cancel_print_dialog(view == request.end() ? "" : view->get<std::string>()); !status) {
      return fail(status.error());
    }
    return nlohmann::json(nullptr);
  });
  hooks.add_op("print_clock", [&requests](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto ms = request.find("ms");
    if (ms == request.end() || !(ms->is_number_integer() || ms->is_null())) return fail("'ms' must be an integer or null");
    if (ms->is_null()) {
      requests.set_clock([] { return chrome::PrintRequests::Clock::now(); });
    } else {
      const auto fixed = chrome::PrintRequests::Clock::time_point{} + std::chrono::milliseconds(ms->get<long long>());
      requests.set_clock([fixed] { return fixed; });
    }
    return nlohmann::json(nullptr);
  });
  auto verdicts = std::make_shared<std::pair<std::mutex, nlohmann::json>>();
  verdicts->second = nlohmann::json::object();
  hooks.add_op("print_requests", [verdicts](const nlohmann::json&) -> Result<nlohmann::json> {
    std::lock_guard<std::mutex> lock(verdicts->first);
    return verdicts->second;
  });
  return [verdicts](const std::string& view_label, chrome::PrintVerdict verdict) {
    std::lock_guard<std::mutex> lock(verdicts->first);
    auto& count = verdicts->second[view_label][chrome::verdict_name(verdict)];
    count = count.is_number() ? count.get<int>() + 1 : 1;
  };
}

// What only the real engine can tell or do, for the end-to-end tests: the
// local scheme's requests, the navigations pages asked for and how they were
// decided, and holding local answers back so a load stays between its start
// and its commit.
void add_engine_ops(shell::TestHooks& hooks, gtk::GtkWindowSystem& windows) {
  auto seen = std::make_shared<std::pair<std::mutex, std::vector<std::string>>>();
  windows.set_local_request_observer([seen](const std::string& uri) {
    std::lock_guard<std::mutex> lock(seen->first);
    seen->second.push_back(uri);
  });
  hooks.add_op("local_requests", [seen](const nlohmann::json&) -> Result<nlohmann::json> {
    std::lock_guard<std::mutex> lock(seen->first);
    return nlohmann::json(seen->second);
  });
  auto navigations = std::make_shared<std::pair<std::mutex, nlohmann::json>>();
  navigations->second = nlohmann::json::array();
  windows.set_navigation_observer([navigations](const std::string& view, const std::string& uri, bool allowed) {
    std::lock_guard<std::mutex> lock(navigations->first);
    navigations->second.push_back({{"view", view}, {"uri", uri}, {"allowed", allowed}});
  });
  hooks.add_op("navigations", [navigations](const nlohmann::json&) -> Result<nlohmann::json> {
    std::lock_guard<std::mutex> lock(navigations->first);
    return navigations->second;
  });
  hooks.add_op("sign_in_dialogs", [&windows](const nlohmann::json&) -> Result<nlohmann::json> {
    return nlohmann::json(windows.sign_in_dialog_texts());
  });
  hooks.add_op("hold_local_responses", [&windows](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto hold = request.find("hold");
    if (hold == request.end() || !hold->is_boolean()) return fail("'hold' must be a boolean");
    windows.hold_local_responses(hold->get<bool>());
    return nlohmann::json(nullptr);
  });
  // Stands in for the ways a person calls up the quick prompt.
  hooks.add_op("show_quick_prompt", [&windows](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto text = request.find("text");
    if (text != request.end() && !text->is_string()) return fail("'text' must be a string");
    auto shown = talvio::windows::show_quick_prompt(windows, text == request.end() ? "" : text->get<std::string>());
    if (!shown) return fail(shown.error());
    return nlohmann::json(nullptr);
  });
  hooks.add_op("notice", [&windows](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto window = request.find("window");
    if (window == request.end() || !window->is_string()) return fail("'window' must be a string");
    auto notice = windows.notice_info(window->get<std::string>());
    if (!notice) return fail(notice.error());
    return nlohmann::json{{"title", notice->title},        {"detail", notice->detail},
                          {"visible", notice->visible},    {"aboveViews", notice->above_views},
                          {"shown", notice->shown},        {"x", notice->bounds.x},
                          {"y", notice->bounds.y},         {"width", notice->bounds.width},
                          {"height", notice->bounds.height}};
  });
}

// The download list, and holding the notices' clock still so a test knows
// which of a burst are due.
void add_download_and_notice_ops(shell::TestHooks& hooks, downloads::DownloadService& downloads,
                                 site_notices::SiteNotices& notices) {
  hooks.add_op("downloads", [&downloads](const nlohmann::json&) -> Result<nlohmann::json> {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& entry : downloads.list()) {
      out.push_back({{"number", entry.number}, {"name", entry.name}, {"origin", entry.origin},
                     {"state", downloads::state_name(entry.state)}, {"path", entry.path.string()},
                     {"reason", entry.reason}});
    }
    return out;
  });
  hooks.add_op("notice_clock", [&notices](const nlohmann::json& request) -> Result<nlohmann::json> {
    auto ms = request.find("ms");
    if (ms == request.end() || !(ms->is_number_integer() || ms->is_null())) return fail("'ms' must be an integer or null");
    if (ms->is_null()) {
      notices.set_clock(nullptr);
    } else {
      const std::chrono::steady_clock::time_point fixed{std::chrono::milliseconds(ms->get<long long>())};
      notices.set_clock([fixed] { return fixed; });
    }
    return nlohmann::json(nullptr);
  });
}

site_permissions::PermissionBroker::Ask hooks_ask(shell::TestHooks& hooks) {
  return [&hooks](const site_permissions::Question& question, std::function<void(site_permissions::Answer)> reply) {
    nlohmann::json kinds = nlohmann::json::array();
    for (auto permission : question.permissions) kinds.push_back(site_permissions::permission_name(permission));
    nlohmann::json asked = {{"message", question.message}, {"detail", question.detail},
                            {"origin", question.origin},   {"kinds", kinds},
                            {"profile", question.profile_folder}, {"window", question.window_label},
                            {"tool", question.tool_name ? nlohmann::json(*question.tool_name) : nullptr},
                            {"deny", question.deny_label}, {"offersRemember", question.offer_remember}};
    hooks.ask_permission(std::move(asked), [reply](bool allow, bool remember) { reply({allow, remember}); });
  };
}
#endif

void trace_process_start() {
  auto& trace = startup_trace();
  if (!trace.enabled()) return;
  if (auto started = process_start_monotonic_ms()) trace.point_at("process start", *started);
  trace.point("main()");
}

// Before anything else: a second copy only hands its request to the first
// one and ends with its answer. Empty for the first copy.
std::optional<int> claim_single_instance(const shell::StartRequest& request) {
  const std::string app_id = instance_id(shell::AppIdentity{}.identifier, gtk::user_data_dir(), gtk::home_dir());
  auto claim = gtk::claim_single_instance(app_id, shell::start_arguments(request));
  if (claim.role == gtk::InstanceRole::Secondary) return claim.exit_status;
  startup_trace().point("single-instance claim done");
  return std::nullopt;
}

// Later starts' requests, read again here (any program on the session bus
// may send them) and answered on a worker; the first start's own request
// is answered the same way, on this process's standard error.
void answer_later_starts(shell::WorkerPool& pool, shell::StartServices& services) {
  gtk::set_command_line_handler([&pool, &services](std::vector<std::string> arguments, gtk::StartReply reply) {
    auto request = shell::parse_start_arguments(arguments);
    if (!request) return reply(shell::kExitUsage, "talvio: " + request.error() + "\n" + shell::kUsageLine + "\n");
    auto answer = [&services, request = *request, reply] {
      auto answered = shell::answer_start(request, services);
      reply(answered.status, answered.message);
    };
    if (!pool.submit(answer)) reply(shell::kExitFailed, "talvio: too busy to answer; try again\n");
  });
}

void answer_own_start(shell::WorkerPool& pool, shell::StartServices& services, const shell::StartRequest& request) {
  if (request.action == shell::StartAction::Show) return;
  (void)pool.submit([&services, request] {
    auto answered = shell::answer_start(request, services);
    if (!answered.message.empty()) std::fputs(answered.message.c_str(), stderr);
  });
}

struct Prepared {
  shell::Config config;
  shell::CommandTable commands;
};

// The configuration and the command table, and the state file read ahead:
// the page asks for it first thing, and by then it has been read.
Result<Prepared> prepare() {
  auto config = shell::build_on_large_stack([] {
    return shell::build_config(gtk::local_files(), gtk::user_data_dir());
  });
  if (!config) return fail(config.error());
  auto commands = shell::build_command_table();
  if (!commands) return fail(std::string(shell::kConfigFailurePrefix) + commands.error());
  startup_trace().point("configuration built");
  store::process_state_preread().start(config->app_data_dir / "store");
  if (auto adopted = talvio::windows::adopt_earlier_games_profile(config->app_data_dir); !adopted) {
    std::fprintf(stderr, "talvio: %s\n", adopted.error().c_str());
  }
  return Prepared{std::move(config).value(), std::move(commands).value()};
}

gtk::GtkOptions toolkit_options(const shell::Config& config) {
  gtk::GtkOptions options;
  options.program_name = config.identity.identifier;
  options.application_name = config.identity.product_name;
  options.application_version = config.identity.version;
  options.default_profile_folder = (config.app_data_dir / "default-profile").string();
  options.spell_languages = gtk::spell_checking_languages();
  options.web_memory_limit_mb = shell::web_memory_limit_mb(shell::physical_memory_mb());
#ifdef TALVIO_TEST_HOOKS
  options.mock_capture_devices = true;
  // A small ceiling, looked at every second, lets a test run into it.
  if (const char* limit = std::getenv("TALVIO_TEST_WEB_MEMORY_LIMIT_MB"); limit && std::atoi(limit) > 0) {
    options.web_memory_limit_mb = static_cast<unsigned>(std::atoi(limit));
    options.memory_poll_interval_s = 1;
  }
#endif
  return options;
}

// What sites' requests reach beyond their pages: downloads, desktop notices,
// permission and sign-in questions, print requests. The downloads and the
// notices send through `notify` and `send_notice`, which the test hooks wrap.
struct SiteServices {
  SiteServices(gtk::GtkWindowSystem& windows, const std::filesystem::path& app_data_dir)
      : permissions(dialog_ask(windows)),
        download_service(download_setup(app_data_dir, permissions,
                                        [this](const downloads::Notice& n) { notify(n); })),
        notices(make_site_notices(permissions, [this](const site_notices::DesktopNotice& n) { send_notice(n); })) {
    if (size_t removed = download_service.remove_left_behind()) {
      std::fprintf(stderr, "talvio: removed %zu partial downloads an earlier run left behind\n", removed);
    }
  }
  SiteServices(const SiteServices&) = delete;
  SiteServices& operator=(const SiteServices&) = delete;

  downloads::DownloadService::Notify notify = [](const downloads::Notice& notice) {
    gtk::send_notification(notice.title, notice.body);
  };
  site_notices::SiteNotices::Send send_notice = [](const site_notices::DesktopNotice& notice) {
    gtk::send_notification(notice.title, notice.body,
                           gtk::TurnOffButton{notice.turn_off, notice.profile_folder, notice.origin});
  };
  // A tab finished out of sight; clicking the notice shows it.
  std::function<void(const chrome::FinishNotice&)> send_finish = [](const chrome::FinishNotice& notice) {
    gtk::send_tab_notification(notice.title, notice.body, notice.window_label, notice.tab_label);
  };
  site_permissions::PermissionBroker permissions;
  downloads::DownloadService download_service;
  site_notices::SiteNotices notices;
  chrome::PrintRequests print_requests;
  PrintObserver print_observer;
  site_permissions::SignInQuestions sign_ins;
};

// A finish notice was clicked: its tab comes forward, off the main loop.
void show_finished_tab_later(platform::WindowSystem& windows, const std::string& window_label,
                             const std::string& tab_label) {
  chrome::Chrome chrome{windows, chrome::process_chrome_state()};
  (void)chrome.state.run_later([chrome, window_label, tab_label]() mutable {
    chrome::show_finished_tab(chrome, window_label, tab_label);
  });
}

#ifdef TALVIO_TEST_HOOKS
// The test hooks on the socket TALVIO_TEST_SOCKET names, when it names one.
Status start_test_hooks(shell::TestHooks& hooks, gtk::GtkWindowSystem& windows, shell::AppContext& app,
                        SiteServices& services) {
  const char* socket = std::getenv("TALVIO_TEST_SOCKET");
  if (!socket || !*socket) return {};
  add_engine_ops(hooks, windows);
  add_download_and_notice_ops(hooks, services.download_service, services.notices);
  services.print_observer = add_print_ops(hooks, windows, services.print_requests);
  if (auto status = hooks.start(socket); !status) return status;
  windows.set_context_menu_observer([&hooks](const std::string& view, const std::vector<std::string>& entries) {
    hooks.record_context_menu(view, entries);
  });
  services.notify = [notify = services.notify, &hooks](const downloads::Notice& notice) {
    hooks.record_notification(notice.title, notice.body);
    notify(notice);
  };
  services.send_notice = [send_notice = services.send_notice, &hooks](const site_notices::DesktopNotice& notice) {
    hooks.record_notification(notice.title, notice.body);
    send_notice(notice);
  };
  services.send_finish = [send_finish = services.send_finish, &hooks, &windows](const chrome::FinishNotice& notice) {
    hooks.record_notification(notice.title, notice.body, [&windows, notice] {
      show_finished_tab_later(windows, notice.window_label, notice.tab_label);
    });
    send_finish(notice);
  };
  // Tests of the dialogs themselves keep them; all others answer through the hooks.
  if (const char* real = std::getenv("TALVIO_TEST_REAL_DIALOGS"); !real || std::strcmp(real, "1") != 0) {
    services.permissions.set_ask(hooks_ask(hooks));
    app.file_chooser = [&hooks](const platform::FileDialog& dialog, platform::FileChosen done) {
      hooks.choose_file(dialog, std::move(done));
    };
  }
  return {};
}
#endif

void connect_site_services(gtk::GtkWindowSystem& windows, SiteServices& services) {
  windows.set_sign_in_hooks(sign_in_hooks(services.sign_ins));
  windows.set_download_hooks(download_hooks(services.download_service));
  windows.set_site_notice_handler([&notices = services.notices](const gtk::SiteNoticeShown& notice) {
    notices.show({notice.origin, notice.profile_folder, notice.title, notice.body});
  });
  gtk::set_turn_off_handler([&notices = services.notices](const std::string& profile, const std::string& origin) {
    notices.turn_off(profile, origin);
  });
  windows.set_print_hooks(print_hooks(services.print_requests, services.print_observer));
  windows.set_permission_handler([&permissions = services.permissions](const gtk::SitePermissionRequest& request,
                                                                       std::function<void(bool)> decide) {
    permissions.decide({request.kinds, request.origin, request.profile_folder, request.window_label,
                        request.window_title, request.view_label, request.page_leaving},
                       std::move(decide));
  });
}

// Let calls, new-window threads, focus watchers and the sleep scheduler in
// progress finish: their window operations need the loop, and the window
// system must outlive them. False when something still waits on the loop.
bool finish_background_work(gtk::GtkWindowSystem& windows, shell::WorkerPool& pool,
                            chrome::SleepScheduler& sleep_scheduler, chrome::ActivityWatcher& activity_watcher,
                            const std::function<bool()>& also_idle) {
  sleep_scheduler.request_stop();
  activity_watcher.request_stop();
  auto pump = [&](const std::function<bool()>& done, int timeout_ms) { return windows.pump_until(done, timeout_ms); };
  return shell::drain_background_work(pool, shell::process_thread_trackers(), pump, 3000, [&] {
    return also_idle() && sleep_scheduler.finished() && activity_watcher.finished();
  });
}

// "Ask … about this" on a site's selection opens the quick prompt holding it.
gtk::AskAboutHooks ask_about_hooks(gtk::GtkWindowSystem& windows, shell::WorkerPool& pool) {
  gtk::AskAboutHooks hooks;
  hooks.label = [] {
    auto tools = shell::process_dashboard_tools().wait_for_list(std::chrono::milliseconds(0));
    return talvio::windows::ask_about_label(talvio::windows::process_quick_prompt_state().last_tool(),
                                            tools ? *tools : std::vector<talvio::windows::ToolRequest>{});
  };
  hooks.ask = [&windows, &pool](const std::string& selection) {
    (void)pool.submit([&windows, text = talvio::windows::quoted_selection(selection)] {
      if (auto shown = talvio::windows::show_quick_prompt(windows, text); !shown) {
        std::fprintf(stderr, "talvio: %s\n", shown.error().c_str());
      }
    });
  };
  return hooks;
}

void disconnect_handlers(gtk::GtkWindowSystem& windows) {
  windows.set_ask_about_hooks({});
  windows.set_download_hooks({});
  windows.set_site_notice_handler(nullptr);
  gtk::set_turn_off_handler(nullptr);
  gtk::set_show_tab_handler(nullptr);
  windows.set_print_hooks({});
  windows.set_context_menu_observer(nullptr);
  windows.set_permission_handler(nullptr);
  windows.set_sign_in_hooks({});
  windows.set_drop_handler(nullptr);
  chrome::process_chrome_state().set_window_list_listener(nullptr);
  gtk::set_activate_handler(nullptr);
  gtk::set_command_line_handler(nullptr);
}

int run(int argc, char** argv) {
  trace_process_start();
  auto reading = read_start(argc, argv);
  if (!reading.request) return reading.exit_status;
  if (auto answered_elsewhere = claim_single_instance(*reading.request)) return *answered_elsewhere;
  auto prepared = prepare();
  if (!prepared) return stop(prepared.error());
  shell::Config& config = prepared->config;

  const gtk::GtkOptions options = toolkit_options(config);
  chrome::process_chrome_state().set_default_profile_folder(options.default_profile_folder);
#ifdef TALVIO_TEST_HOOKS
  // A lock held across a call that waits on the main loop ends the run at
  // once, where it happened, instead of hanging it some day.
  held_guards::check_across_platform_calls(true);
#endif
  auto created = gtk::GtkWindowSystem::create(&argc, &argv, options);
  if (!created) return stop("error while running Talvio");
  gtk::GtkWindowSystem& windows = **created;
  startup_trace().point("toolkit ready");

  shell::AppContext app{config.app_data_dir, windows};
  talvio::windows::process_quick_prompt_state().set_last_tool_file(config.app_data_dir / "quick-prompt.json");
  shell::WorkerPool pool(std::max(2u, std::thread::hardware_concurrency()), 1024);
  shell::Dispatcher dispatcher(app, config.permissions, prepared->commands, pool);
  windows.set_bridge_handler(dispatcher.bridge_handler());
  // The main page's load starts before anything else is set up: its web
  // process takes longest to come up, and the rest is done meanwhile. No
  // command runs before the loop does, so nothing below is missed.
  if (!open_main_window(windows, config.main_window, config.app_data_dir / "store")) {
    return stop("error while running Talvio");
  }

  SiteServices services(windows, config.app_data_dir);
#ifdef TALVIO_TEST_HOOKS
  shell::TestHooks hooks(windows, shell::state_registry());
  if (auto status = start_test_hooks(hooks, windows, app, services); !status) return stop(status.error());
  const std::function<bool()> hooks_idle = [&hooks] { return hooks.idle(); };
#else
  const std::function<bool()> hooks_idle = [] { return true; };
#endif
  connect_site_services(windows, services);
  gtk::set_activate_handler([&] { (void)pool.submit([&] { shell::bring_main_window_forward(windows); }); });
  // The command line, the desktop's action and the program's own key all show the quick prompt here.
  shell::StartServices start_services{app, shell::process_dashboard_tools(), [&windows] {
    if (auto shown = talvio::windows::show_quick_prompt(windows); !shown) {
      std::fprintf(stderr, "talvio: could not show the quick prompt: %s\n", shown.error().c_str());
    }
  }};
  answer_later_starts(pool, start_services);
  answer_own_start(pool, start_services, *reading.request);
  shell::GlobalShortcut shortcut(windows, config.app_data_dir / shell::kShortcutFile, [&pool, &start_services] {
    (void)pool.submit(
        [&start_services] { (void)shell::answer_start({shell::StartAction::QuickPrompt}, start_services); });
  });
  shortcut.start();
  shell::set_process_global_shortcut(&shortcut);
  chrome::SleepScheduler sleep_scheduler({windows, chrome::process_chrome_state()},
                                         shell::sleep_settings(config.app_data_dir,
                                                               std::getenv(shell::kSleepDelayVariable)));
  chrome::ActivityWatcher activity_watcher(
      {windows, chrome::process_chrome_state()},
      shell::activity_settings(config.app_data_dir, windows,
                               [&services](const chrome::FinishNotice& notice) { services.send_finish(notice); },
                               gtk::withdraw_tab_notification));
  gtk::set_show_tab_handler([&windows](const std::string& window_label, const std::string& tab_label) {
    show_finished_tab_later(windows, window_label, tab_label);
  });
  windows.set_drop_handler(shell::drop_handler({windows, chrome::process_chrome_state()}));
  windows.set_ask_about_hooks(ask_about_hooks(windows, pool));
  chrome::process_chrome_state().set_window_list_listener([&app] { shell::announce_windows_changed(app); });
  windows.run();
  // Downloads cut off by quitting leave no partial file behind.
  windows.cancel_downloads();
  services.download_service.abandon_all();

  if (!finish_background_work(windows, pool, sleep_scheduler, activity_watcher, hooks_idle)) {
    std::fflush(nullptr);
    std::_Exit(0);  // a task still waits on the loop; nothing more to save
  }
#ifdef TALVIO_TEST_HOOKS
  hooks.stop();
#endif
  disconnect_handlers(windows);
  shell::set_process_global_shortcut(nullptr);
  shortcut.stop();
  pool.stop();
  gtk::release_single_instance();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
