// Talvio: start-up only. Builds the configuration, opens the main window and
// runs the window event loop until the last window is gone.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/gtk/gtk_window_system.h"
#include "shell/command_table.h"
#include "shell/config.h"
#include "shell/dispatcher.h"
#include "shell/worker_pool.h"
#ifdef TALVIO_TEST_HOOKS
#include <chrono>

#include "shell/state_registry.h"
#include "shell/test_hooks.h"
#endif

namespace {

using namespace talvio;

int stop(const std::string& message) {
  std::fprintf(stderr, "talvio: %s\n", message.c_str());
  return 1;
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

int run(int argc, char** argv) {
  auto config = shell::build_on_large_stack([] {
    return shell::build_config(platform::gtk::local_files(), platform::gtk::user_data_dir());
  });
  if (!config) return stop(config.error());
  auto commands = shell::build_command_table();
  if (!commands) return stop(std::string(shell::kConfigFailurePrefix) + commands.error());

  platform::gtk::GtkOptions options;
  options.program_name = config->identity.identifier;
  options.application_name = config->identity.product_name;
  options.default_profile_folder = (config->app_data_dir / "default-profile").string();
  auto windows = platform::gtk::GtkWindowSystem::create(&argc, &argv, options);
  if (!windows) return stop("error while running Talvio");

  shell::AppContext app{config->app_data_dir, **windows};
  shell::WorkerPool pool(std::max(2u, std::thread::hardware_concurrency()), 1024);
  shell::Dispatcher dispatcher(app, config->permissions, *commands, pool);
  (*windows)->set_bridge_handler(dispatcher.bridge_handler());

#ifdef TALVIO_TEST_HOOKS
  shell::TestHooks hooks(**windows, shell::state_registry());
  if (const char* socket = std::getenv("TALVIO_TEST_SOCKET"); socket && *socket) {
    if (auto status = hooks.start(socket); !status) return stop(status.error());
  }
#endif

  if (auto status = (*windows)->create_window(config->main_window); !status) return stop("error while running Talvio");
  if (auto status = (*windows)->add_web_view(config->main_window.label, main_view_options()); !status) {
    return stop("error while running Talvio");
  }
  (*windows)->run();

  // Let calls in progress finish: their window operations need the loop.
  pool.close();
#ifdef TALVIO_TEST_HOOKS
  bool drained = (*windows)->pump_until([&] { return pool.idle() && hooks.idle(); }, 3000);
  if (drained) hooks.stop();
#else
  bool drained = (*windows)->pump_until([&] { return pool.idle(); }, 3000);
#endif
  if (!drained) {
    std::fflush(nullptr);
    std::_Exit(0);  // a task still waits on the loop; nothing more to save
  }
  pool.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
