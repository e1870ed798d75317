#include "shell/config.h"

#include "shell/command_table.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace talvio::shell {

platform::WindowOptions main_window_options() {
  platform::WindowOptions options;
  options.label = kMainWindowLabel;
  options.title = "Talvio Browser";
  options.inner_size = {1440, 900};
  options.min_inner_size = platform::Size{1024, 640};
  options.decorated = true;
  options.resizable = true;
  return options;
}

platform::WebViewOptions main_view_options() {
  platform::WebViewOptions view;
  view.label = kMainWindowLabel;
  view.page = platform::PageAddress::local(kMainPage);
  view.fill_window = true;
  return view;
}

Result<Config> build_config(std::vector<std::string> local_files, const std::string& user_data_dir) {
  AppIdentity identity;
  if (user_data_dir.empty()) return fail("no user data folder");
  if (std::find(local_files.begin(), local_files.end(), kMainPage) == local_files.end()) {
    return fail(std::string("the main page ") + kMainPage + " is not among the built-in files");
  }
  PermissionTable permissions = default_permission_table();
  if (auto problem = permissions.validate(); !problem.empty()) return fail("permissions: " + problem);
  std::filesystem::path app_data_dir = std::filesystem::path(user_data_dir) / identity.identifier;
  return Config{identity, main_window_options(), kMainPage, std::move(local_files), std::move(permissions),
                std::move(app_data_dir)};
}

namespace {

struct StackJob {
  const std::function<Result<Config>()>* build;
  std::optional<Result<Config>> result;
};

void* run_stack_job(void* data) {
  auto* job = static_cast<StackJob*>(data);
  try {
    job->result.emplace((*job->build)());
  } catch (const std::exception& e) {
    job->result.emplace(fail(e.what()));
  } catch (...) {
    job->result.emplace(fail("unexpected failure"));
  }
  return nullptr;
}

}  // namespace

Result<Config> build_on_large_stack(const std::function<Result<Config>()>& build, size_t stack_bytes) {
  StackJob job{&build, std::nullopt};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return fail(kStackThreadFailure);
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                 pthread_create(&thread, &attributes, run_stack_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return fail(kStackThreadFailure);
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    return fail(std::string(kConfigFailurePrefix) + (job.result ? job.result->error() : "no result"));
  }
  return std::move(*job.result);
}

}  // namespace talvio::shell
