// The fake window system the other unit tests stand on: every operation of
// the interface is recorded, can be held by the hook and can be made to fail;
// a change of sight reaches the window's handler as it does from GTK.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_window_system.h"

namespace talvio::platform {
namespace {

// What an operation gave: done, or failed with an error ("" for an operation
// that has no error to give and answered nothing instead).
struct Answer {
  bool ok = false;
  std::string error;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "ok" : "failed '" + a.error + "'");
}

template <typename T>
Answer answer(const Result<T>& result) {
  return result ? Answer{true, {}} : Answer{false, result.error()};
}
Answer something(bool there) { return {there, {}}; }

struct Row {
  const char* operation;
  std::string label;  // what the call is recorded under
  bool has_error;     // false: a failure answers nothing
  std::function<Answer(FakeWindowSystem&)> call;
};

std::vector<Row> every_operation() {
  using F = FakeWindowSystem;
  const std::string w = "w", v = "v";
  auto web = [](const std::string& label) {
    WebViewOptions options;
    options.label = label;
    options.page = PageAddress::web("https://site.example/");
    return options;
  };
  return {
      {"create_window", "w2", true, [](F& f) { return answer(f.create_window({.label = "w2"})); }},
      {"window_exists", w, false, [=](F& f) { return something(f.window_exists(w)); }},
      {"window_labels", "", false, [](F& f) { return something(!f.window_labels().empty()); }},
      {"window_info", w, true, [=](F& f) { return answer(f.window_info(w)); }},
      {"set_title", w, true, [=](F& f) { return answer(f.set_title(w, "T")); }},
      {"set_inner_size", w, true, [=](F& f) { return answer(f.set_inner_size(w, {300, 200})); }},
      {"set_min_inner_size", w, true, [=](F& f) { return answer(f.set_min_inner_size(w, {100, 100})); }},
      {"set_always_on_top", w, true, [=](F& f) { return answer(f.set_always_on_top(w, true)); }},
      {"show_window", w, true, [=](F& f) { return answer(f.show_window(w)); }},
      {"hide_window", w, true, [=](F& f) { return answer(f.hide_window(w)); }},
      {"minimize_window", w, true, [=](F& f) { return answer(f.minimize_window(w)); }},
      {"restore_window", w, true, [=](F& f) { return answer(f.restore_window(w)); }},
      {"toggle_maximize", w, true, [=](F& f) { return answer(f.toggle_maximize(w)); }},
      {"is_maximized", w, true, [=](F& f) { return answer(f.is_maximized(w)); }},
      {"focus_window", w, true, [=](F& f) { return answer(f.focus_window(w)); }},
      {"is_focused", w, true, [=](F& f) { return answer(f.is_focused(w)); }},
      {"close_window", w, true, [=](F& f) { return answer(f.close_window(w)); }},
      {"destroy_window", w, true, [=](F& f) { return answer(f.destroy_window(w)); }},
      {"start_dragging", w, true, [=](F& f) { return answer(f.start_dragging(w)); }},
      {"inner_size", w, true, [=](F& f) { return answer(f.inner_size(w)); }},
      {"scale_factor", w, true, [=](F& f) { return answer(f.scale_factor(w)); }},
      {"client_rect_physical", w, true, [=](F& f) { return answer(f.client_rect_physical(w)); }},
      {"monitor_rect_physical", w, true, [=](F& f) { return answer(f.monitor_rect_physical(w)); }},
      {"move_physical", w, true, [=](F& f) { return answer(f.move_physical(w, 5, 5)); }},
      {"set_window_event_handler", w, true, [=](F& f) { return answer(f.set_window_event_handler(w, {})); }},
      {"set_key_handler", w, true, [=](F& f) { return answer(f.set_key_handler(w, {})); }},
      {"set_fullscreen", w, true, [=](F& f) { return answer(f.set_fullscreen(w, true)); }},
      {"show_notice", w, true, [=](F& f) { return answer(f.show_notice(w, {"T", "D", {}})); }},
      {"hide_notice", w, true, [=](F& f) { return answer(f.hide_notice(w)); }},
      {"set_urgent", w, true, [=](F& f) { return answer(f.set_urgent(w, true)); }},
      {"add_web_view", "v2", true, [=](F& f) { return answer(f.add_web_view(w, web("v2"))); }},
      {"web_view_exists", v, false, [=](F& f) { return something(f.web_view_exists(v)); }},
      {"web_views", w, false, [=](F& f) { return something(!f.web_views(w).empty()); }},
      {"window_of_web_view", v, true, [=](F& f) { return answer(f.window_of_web_view(v)); }},
      {"show_web_view", v, true, [=](F& f) { return answer(f.show_web_view(v)); }},
      {"hide_web_view", v, true, [=](F& f) { return answer(f.hide_web_view(v)); }},
      {"focus_web_view", v, true, [=](F& f) { return answer(f.focus_web_view(v)); }},
      {"set_web_view_bounds", v, true, [=](F& f) { return answer(f.set_web_view_bounds(v, {0, 0, 10, 10})); }},
      {"destroy_web_view", v, true, [=](F& f) { return answer(f.destroy_web_view(v)); }},
      {"current_uri", v, true, [=](F& f) { return answer(f.current_uri(v)); }},
      {"committed_uri", v, true, [=](F& f) { return answer(f.committed_uri(v)); }},
      {"navigate", v, true, [=](F& f) { return answer(f.navigate(v, PageAddress::web("https://b.example/"))); }},
      {"go_back", v, true, [=](F& f) { return answer(f.go_back(v)); }},
      {"go_forward", v, true, [=](F& f) { return answer(f.go_forward(v)); }},
      {"back_history", v, true, [=](F& f) { return answer(f.back_history(v)); }},
      {"go_back_steps", v, true, [=](F& f) { return answer(f.go_back_steps(v, 2)); }},
      {"reload", v, true, [=](F& f) { return answer(f.reload(v)); }},
      {"reload_bypass_cache", v, true, [=](F& f) { return answer(f.reload_bypass_cache(v)); }},
      {"set_zoom", v, true, [=](F& f) { return answer(f.set_zoom(v, 1.5)); }},
      {"zoom", v, true, [=](F& f) { return answer(f.zoom(v)); }},
      {"print", v, true, [=](F& f) { return answer(f.print(v)); }},
      {"leave_page_full_screen", v, true, [=](F& f) { return answer(f.leave_page_full_screen(v)); }},
      {"find", v, true,
       [=](F& f) {
         Answer out{false, "never answered"};
         f.find(v, {"x"}, [&](Result<FindOutcome> found) { out = answer(found); });
         return out;
       }},
      {"end_find", v, true, [=](F& f) { return answer(f.end_find(v)); }},
      {"run_script", v, true, [=](F& f) { return answer(f.run_script(v, "1")); }},
      {"evaluate", v, true,
       [=](F& f) {
         Answer out{false, "never answered"};
         f.evaluate(v, "return 1", [&](Result<nlohmann::json> value) { out = answer(value); });
         return out;
       }},
      {"evaluate_isolated", v, true,
       [=](F& f) {
         Answer out{false, "never answered"};
         f.evaluate_isolated(v, "world", "return 1", nlohmann::json::array(),
                             [&](Result<nlohmann::json> value) { out = answer(value); });
         return out;
       }},
      {"page_loading", v, true, [=](F& f) { return answer(f.page_loading(v)); }},
      {"press_key", v, true, [=](F& f) { return answer(f.press_key(v, "Return")); }},
      {"set_clipboard_text", "", true, [](F& f) { return answer(f.set_clipboard_text("x")); }},
      {"pointer_monitor_rect_physical", "", true, [](F& f) { return answer(f.pointer_monitor_rect_physical()); }},
      {"page_activity", v, true, [=](F& f) { return answer(f.page_activity(v)); }},
      {"read_page_observer", v, true,
       [=](F& f) {
         Answer out{false, "never answered"};
         f.read_page_observer(v, [&](Result<PageObserverCounts> counts) { out = answer(counts); });
         return out;
       }},
      {"end_web_process", v, true, [=](F& f) { return answer(f.end_web_process(v)); }},
      {"history_position", v, true, [=](F& f) { return answer(f.history_position(v)); }},
      {"show_memory_page", v, true, [=](F& f) { return answer(f.show_memory_page(v, "talvio://x")); }},
      {"scroll_position", v, true,
       [=](F& f) {
         Answer out{false, "never answered"};
         f.scroll_position(v, [&](Result<ScrollPosition> at) { out = answer(at); });
         return out;
       }},
      {"scroll_to", v, true, [=](F& f) { return answer(f.scroll_to(v, {0, 10})); }},
      {"emit_event", v, true, [=](F& f) { return answer(f.emit_event(v, "e", nullptr)); }},
      {"set_bridge_handler", "", false,
       [](F& f) {
         f.set_bridge_handler([](const BridgeCall&, BridgeReply reply) { reply(BridgeOutcome::success(1)); });
         bool reached = false;
         f.call_bridge({}, [&](BridgeOutcome outcome) { reached = outcome.ok; });
         return something(reached);
       }},
      {"set_drop_handler", "", false,
       [](F& f) {
         bool reached = false;
         f.set_drop_handler([&](const DroppedItems&) { reached = true; });
         f.fire_drop({});
         return something(reached);
       }},
      {"choose_file", w, false,
       [=](F& f) {
         bool cancelled = false;
         f.choose_file({.window_label = w}, [&](std::optional<std::string> path) { cancelled = !path; });
         return something(!cancelled && f.file_dialogs().size() == 1);
       }},
      {"fetch_image", "https://img.example/a.png", true,
       [](F& f) {
         Answer out{true, {}};
         f.fetch_image("https://img.example/a.png", 100, [&](Result<FetchedImage> image) { out = answer(image); });
         if (out.ok && f.image_fetches().size() != 1) return Answer{false, "not asked"};
         return out;
       }},
      {"profile_in_use", "/profiles/x", false,
       [](F& f) {
         f.set_profile_in_use("/profiles/x", true);
         return something(f.profile_in_use("/profiles/x"));
       }},
      {"clear_profile_data", "/profiles/x", true,
       [](F& f) {
         Answer out{false, "never answered"};
         f.clear_profile_data("/profiles/x", [&](Status status) { out = answer(status); });
         return out;
       }},
      {"compositing", "", false, [](F& f) { return something(f.compositing()); }},
      {"desktop_text_scale", "", false,
       [](F& f) {
         f.set_desktop_text_scale(1.5);
         return something(f.desktop_text_scale() == 1.5);
       }},
      {"grab_global_key", "", false,
       [](F& f) { return something(f.grab_global_key({.ctrl = true, .key = "K"}, [] {}) == GlobalKeyResult::Grabbed); }},
      {"release_global_key", "", true, [](F& f) { return answer(f.release_global_key()); }},
      {"quit", "", false,
       [](F& f) {
         f.quit();
         return something(f.quit_requested());
       }},
      {"post_to_main", "", false,
       [](F& f) {
         bool ran = false;
         f.post_to_main([&] { ran = true; });
         f.run_posted();
         return something(ran);
       }},
      {"user_data_dir", "", false, [](F& f) { return something(!f.user_data_dir().empty()); }},
  };
}

// A shown window "w" with a website's view "v", its page observed.
void set_up(FakeWindowSystem& fake) {
  ASSERT_TRUE(fake.create_window({.label = "w"}));
  WebViewOptions options;
  options.label = "v";
  options.page = PageAddress::web("https://site.example/");
  options.on_page_signal = [](const PageSignal&) {};
  ASSERT_TRUE(fake.add_web_view("w", options));
  fake.clear_calls();
}

// The operations window_system.h declares, read from the header itself so
// that one added there without a row here fails this test.
std::set<std::string> declared_operations() {
  std::ifstream in(std::string(TALVIO_SOURCE_DIR) + "/src/platform/window_system.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  const std::string body = header.substr(header.find("class WindowSystem {"));
  std::set<std::string> names;
  const std::regex declaration(R"(virtual[^;(]*?\b(\w+)\()");
  for (std::sregex_iterator it(body.begin(), body.end(), declaration), end; it != end; ++it) {
    if ((*it)[1] != "WindowSystem") names.insert((*it)[1]);
  }
  return names;
}

TEST(FakeWindowSystemOperations, TheTableCoversTheWholeInterface) {
  std::set<std::string> in_table = {"on_main_thread"};  // asked by the fake's own path: not recorded
  for (const auto& row : every_operation()) EXPECT_TRUE(in_table.insert(row.operation).second) << row.operation;
  const auto declared = declared_operations();
  EXPECT_GT(declared.size(), 60u) << "the header was read";
  for (const auto& name : declared) {
    EXPECT_TRUE(in_table.count(name)) << name << " has no row: write it with run, on_window or on_view, and add it";
  }
  for (const auto& name : in_table) EXPECT_TRUE(declared.count(name)) << name << " is no longer in the interface";
}

TEST(FakeWindowSystemOperations, EachIsRecordedAndHooked) {
  for (const auto& row : every_operation()) {
    SCOPED_TRACE(row.operation);
    FakeWindowSystem fake;
    set_up(fake);
    std::vector<std::string> hooked;
    fake.set_call_hook([&](const std::string& op, const std::string& label) { hooked.push_back(op + "|" + label); });
    EXPECT_EQ(row.call(fake), (Answer{true, {}}));
    fake.set_call_hook(nullptr);
    const std::string record = row.label.empty() ? row.operation : std::string(row.operation) + " " + row.label;
    ASSERT_FALSE(fake.calls().empty());
    EXPECT_EQ(fake.calls().front(), record);
    ASSERT_FALSE(hooked.empty());
    EXPECT_EQ(hooked.front(), std::string(row.operation) + "|" + row.label);
  }
}

TEST(FakeWindowSystemOperations, AnInjectedFailureComesBackAsTheOperationsError) {
  const std::vector<std::pair<const char*, std::function<void(FakeWindowSystem&, const Row&)>>> ways = {
      {"by name", [](FakeWindowSystem& f, const Row& r) { f.fail_operation(r.operation, "refused"); }},
      {"on its label", [](FakeWindowSystem& f, const Row& r) { f.fail_operation_on(r.operation, r.label, "refused"); }},
  };
  for (const auto& [way, inject] : ways) {
    for (const auto& row : every_operation()) {
      SCOPED_TRACE(std::string(row.operation) + ", " + way);
      FakeWindowSystem fake;
      set_up(fake);
      fake.fail_operation_on(row.operation, "another", "not this one");
      inject(fake, row);
      EXPECT_EQ(row.call(fake), (Answer{false, row.has_error ? "refused" : ""}));
      const std::string record = row.label.empty() ? row.operation : std::string(row.operation) + " " + row.label;
      EXPECT_EQ(fake.calls(), std::vector<std::string>{record}) << "recorded, and nothing done after it";
      fake.clear_failures();
      EXPECT_EQ(row.call(fake).ok, true) << "cleared";
    }
  }
}

TEST(FakeWindowSystemSight, ShowingHidingMinimisingAndRestoringReportWhatChanged) {
  struct Step {
    const char* operation;
    std::vector<bool> reported;  // the sight events this step sends
    bool in_sight;               // window_info's after it
  };
  const std::vector<Step> steps = {
      {"minimize_window", {false}, false},
      {"minimize_window", {}, false},
      {"restore_window", {true}, true},
      {"hide_window", {false}, false},
      {"minimize_window", {}, false},
      {"restore_window", {}, false},
      {"show_window", {true}, true},
      {"show_window", {}, true},
      {"fail minimize_window", {}, true},
      {"hide_window", {false}, false},
      {"fail show_window", {}, false},
      {"show_window", {true}, true},
  };
  FakeWindowSystem fake;
  ASSERT_TRUE(fake.create_window({.label = "w"}));
  std::vector<bool> reported;
  ASSERT_TRUE(fake.set_window_event_handler("w", [&](const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::SightChanged) reported.push_back(event.in_sight);
  }));
  const std::map<std::string, std::function<Status(const std::string&)>> operations = {
      {"minimize_window", [&](const std::string& l) { return fake.minimize_window(l); }},
      {"restore_window", [&](const std::string& l) { return fake.restore_window(l); }},
      {"hide_window", [&](const std::string& l) { return fake.hide_window(l); }},
      {"show_window", [&](const std::string& l) { return fake.show_window(l); }},
  };
  int index = 0;
  for (const auto& step : steps) {
    std::string operation = step.operation;
    SCOPED_TRACE(std::to_string(index++) + ": " + operation);
    const bool failing = operation.starts_with("fail ");
    if (failing) {
      operation = operation.substr(5);
      fake.fail_operation(operation, "refused");
    }
    reported.clear();
    EXPECT_EQ(operations.at(operation)("w").ok(), !failing);
    fake.clear_failures();
    EXPECT_EQ(reported, step.reported);
    EXPECT_EQ(fake.window_info("w")->in_sight, step.in_sight);
  }
}

}  // namespace
}  // namespace talvio::platform
