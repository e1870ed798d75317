#include "shell/store_commands.h"

#include "common/startup_trace.h"
#include "platform/page_api.h"
#include "shell/store_events.h"
#include "store/state_preread.h"
#include "store/state_store.h"

namespace talvio::shell {

std::string first_store_read_ahead(store::StatePreread& preread, const std::filesystem::path& store_dir) {
  auto ahead = preread.take(store_dir);
  if (!ahead) return "";
  platform::AnswerAhead answer{"store_read", ahead->ok(), nullptr, ""};
  if (answer.ok) {
    answer.value = OrderedJson(std::move(ahead->value()));
  } else {
    answer.error = ahead->error();
  }
  std::vector<platform::EventAhead> events;
  if (std::string kept = preread.take_kept_aside(); !kept.empty()) {
    events.push_back({kStoreNoticeEvent, OrderedJson{{"brokenKept", kept}}});
  }
  startup_trace().point("first store_read answered");
  return platform::answers_ahead_script({answer}, events);
}

std::vector<Command> store_commands() {
  using enum Caller;
  auto store_dir = [](const CommandContext& context) { return context.app.app_data_dir / "store"; };
  return {
      {"store_read", {Dashboard, Panel, QuickPrompt},
       {},
       [store_dir](const CommandContext& context, const Args&) -> Result<OrderedJson> {
         // The file read ahead at start answers only while it is still the file.
         auto ahead = store::process_state_preread().take(store_dir(context));
         auto text = ahead ? std::move(*ahead) : store::read_state(store_dir(context));
         // A file the read ahead found unusable was kept aside: the dashboard
         // names it, as when a write keeps one.
         if (std::string kept = store::process_state_preread().take_kept_aside(); !kept.empty()) {
           announce_write(context.app, store::WriteReport{kept, ""});
         }
         startup_trace().point("first store_read answered");
         if (!text) return fail(text.error());
         return OrderedJson(std::move(text).value());
       }},
      {"store_write", {Dashboard, Panel},
       {{"contents", ArgType::String, true, {}}, {"expected", ArgType::String, false, {}}},
       [store_dir](const CommandContext& context, const Args& args) -> Result<OrderedJson> {
         auto report = store::write_state(store_dir(context), args.string("contents"),
                                          args.optional_string("expected"));
         if (!report) return fail(report.error());
         announce_write(context.app, *report);
         return OrderedJson(nullptr);
       }},
  };
}

}  // namespace talvio::shell
