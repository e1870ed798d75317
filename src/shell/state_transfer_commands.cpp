#include "shell/state_transfer_commands.h"

#include <chrono>

#include "shell/store_events.h"
#include "store/app_state_shape.h"
#include "store/kept_copies.h"
#include "store/state_store.h"
#include "store/transfer.h"

namespace talvio::shell {
namespace {

namespace fs = std::filesystem;
using json = OrderedJson;

fs::path store_dir(const AppContext& app) { return app.app_data_dir / "store"; }

// Makes `text` the state as a normal save, then has every page reload it.
Result<json> replace_state(AppContext& app, const std::string& text, const std::string& reason,
                           const std::string& failure) {
  auto report = store::write_state(store_dir(app), text, std::nullopt);
  if (!report) return fail(failure + report.error());
  announce_write(app, *report);
  announce_replaced(app, reason);
  return json(nullptr);
}

Result<json> list_backups(const CommandContext& context, const Args&) {
  auto backups = store::list_backups(store_dir(context.app));
  if (!backups) return fail("Talvio could not list the backups: " + backups.error());
  json out = json::array();
  for (const auto& copy : *backups) {
    out.push_back({{"name", copy.name}, {"time", copy.time.time_since_epoch().count()}, {"size", copy.size}});
  }
  return out;
}

Result<json> read_backup(const CommandContext& context, const Args& args) {
  auto text = store::read_backup(store_dir(context.app), args.string("name"));
  if (!text) return fail(text.error());
  return json(std::move(text).value());
}

Result<json> restore_backup(const CommandContext& context, const Args& args) {
  auto text = store::read_backup(store_dir(context.app), args.string("name"));
  if (!text) return fail(text.error());
  return replace_state(context.app, *text, "restore", "Talvio could not restore that backup: ");
}

Result<json> import_state(const CommandContext& context, const Args& args) {
  const std::string& contents = args.string("contents");
  if (auto fault = store::app_state_fault(contents)) return fail("That is not Talvio saved state: it " + *fault + ".");
  return replace_state(context.app, contents, "import", "Talvio could not import that file: ");
}

std::string export_name() {
  const std::string stamp = store::utc_stamp(store::system_now());  // 20250501T...
  return "talvio-state-" + stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + ".json";
}

platform::FileDialog state_file_dialog(const CommandContext& context, platform::FileDialog::Purpose purpose) {
  platform::FileDialog dialog;
  dialog.purpose = purpose;
  dialog.window_label = context.window_label;
  dialog.filter_name = "Talvio saved state (*.json)";
  dialog.patterns = {"*.json"};
  if (purpose == platform::FileDialog::Purpose::Save) {
    dialog.title = "Export Talvio's saved state";
    dialog.suggested_name = export_name();
  } else {
    dialog.title = "Import saved state into Talvio";
  }
  return dialog;
}

void export_state(const CommandContext& context, const Args&, Done done) {
  // Said before asking for a place: there may be nothing to export.
  if (auto text = store::read_for_export(store_dir(context.app)); !text) return done(fail(text.error()));
  AppContext& app = context.app;
  app.choose_file(state_file_dialog(context, platform::FileDialog::Purpose::Save),
                  [&app, done](std::optional<std::string> path) {
                    if (!path) return done(json(nullptr));
                    // What the store holds now, after the person took their time.
                    auto text = store::read_for_export(store_dir(app));
                    if (!text) return done(fail(text.error()));
                    if (Status written = store::write_export(*path, *text); !written) {
                      return done(fail(written.error()));
                    }
                    done(json{{"file", *path}});
                  });
}

void read_import(const CommandContext& context, const Args&, Done done) {
  context.app.choose_file(state_file_dialog(context, platform::FileDialog::Purpose::Open),
                          [done](std::optional<std::string> path) {
                            if (!path) return done(json(nullptr));
                            auto text = store::read_import(*path);
                            if (!text) return done(fail(text.error()));
                            done(json{{"file", fs::path(*path).filename().string()}, {"contents", *text}});
                          });
}

}  // namespace

std::vector<Command> state_transfer_commands() {
  using enum Caller;
  const ArgSpec name{"name", ArgType::String, true, {}};
  return {
      {"store_backup_list", {Dashboard}, {}, list_backups, nullptr},
      {"store_backup_read", {Dashboard}, {name}, read_backup, nullptr},
      {"store_backup_restore", {Dashboard}, {name}, restore_backup, nullptr},
      {"store_export", {Dashboard}, {}, nullptr, export_state},
      {"store_import_read", {Dashboard}, {}, nullptr, read_import},
      {"store_import", {Dashboard}, {{"contents", ArgType::String, true, {}}}, import_state, nullptr},
  };
}

}  // namespace talvio::shell
