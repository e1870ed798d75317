// Building a custom-chrome window, laying it out and reacting to its events.
#include <algorithm>

#include "chrome/activity_watch.h"
#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/tab_sleep.h"
#include "chrome/window_tools.h"
#include "platform/text_scale.h"

namespace talvio::chrome {
namespace {

using platform::WindowEvent;

platform::WindowOptions window_options(const std::string& label, const std::string& title, double text_scale) {
  platform::WindowOptions options;
  options.label = label;
  options.title = title;
  options.inner_size = kWindowSize;
  options.min_inner_size = min_window_size(text_scale);
  options.resizable = true;
  options.decorated = false;  // the top bar page draws the title area and buttons
  options.visible = false;    // shown once its views are in place
  return options;
}

platform::WebViewOptions bar_options(const std::string& window_label, platform::Size size, int height, bool compare) {
  platform::WebViewOptions bar;
  bar.label = window_label + "-bar";
  // A compare window's bar draws the panes' headers too.
  bar.page = platform::PageAddress::local(compare ? std::string(kBarPage) + "?compare" : kBarPage);
  bar.bounds = bar_bounds(size, height);
  return bar;
}

void remove_entry(ChromeState& state, const std::string& window_label) {
  auto entries = state.entries().lock();
  if (entries) (*entries)->erase(window_label);
}

platform::WindowEventHandler window_event_handler(Chrome chrome, std::string window_label) {
  return [chrome, window_label](const WindowEvent& event) mutable {
    switch (event.kind) {
      case WindowEvent::Kind::ScaleChanged:
        (void)chrome.windows.set_min_inner_size(window_label, min_window_size(chrome.windows.desktop_text_scale()));
        chrome_layout(chrome, window_label);
        break;
      case WindowEvent::Kind::Resized:
        chrome_layout(chrome, window_label);
        break;
      case WindowEvent::Kind::Destroyed:
        withdraw_finish_notices(chrome, window_label);
        remove_entry(chrome.state, window_label);
        // Told once the window is gone from the window system's list too.
        (void)chrome.state.run_later([chrome]() mutable { window_list_changed(chrome); });
        break;
      case WindowEvent::Kind::FullScreenChanged:
        window_full_screen_changed(chrome, window_label, event.fullscreen);
        break;
      case WindowEvent::Kind::SightChanged:
        window_sight_changed(chrome, window_label, event.in_sight, SleepClock::now());
        break;
      case WindowEvent::Kind::FocusGained:
        // Asked once the window system counts the window focused.
        (void)chrome.state.run_later([chrome, window_label]() mutable { front_tab_maybe_seen(chrome, window_label); });
        break;
      case WindowEvent::Kind::FocusLost:
        break;
    }
  };
}

// Steps 2 to 5 of the construction; the caller undoes them on failure.
Status build_window(Chrome& chrome, const std::string& label, const std::string& title,
                    const std::function<Status()>& add_tabs, bool& built) {
  auto& windows = chrome.windows;
  if (auto status = windows.create_window(window_options(label, title, windows.desktop_text_scale())); !status) {
    return fail("window: " + status.error());
  }
  built = true;
  auto size = windows.inner_size(label);
  if (!size) return fail(kNoWindowSize);
  const bool compare = is_compare_window(chrome.state, label);
  if (auto status = windows.add_web_view(label, bar_options(label, *size, bar_height(windows), compare)); !status) {
    return fail("top bar: " + status.error());
  }
  if (auto status = add_tabs(); !status) return status;
  // Without its handler the window would keep its entry after it is gone.
  if (auto status = windows.set_window_event_handler(label, window_event_handler(chrome, label)); !status) {
    return fail("window: " + status.error());
  }
  if (auto status = windows.set_key_handler(label, shortcut_handler(chrome, label)); !status) {
    return fail("window: " + status.error());
  }
  return {};
}

}  // namespace

platform::Size min_window_size(double text_scale) {
  return {std::min(platform::scaled_length(kWindowMinSize.width, text_scale), kWindowSize.width),
          std::min(platform::scaled_length(kWindowMinSize.height, text_scale), kWindowSize.height)};
}

int bar_height(platform::WindowSystem& windows) {
  return platform::scaled_length(kBarHeight, windows.desktop_text_scale());
}

platform::Rect bar_bounds(platform::Size size, int bar_height) { return {0, 0, size.width, bar_height}; }

platform::Rect tab_bounds(platform::Size size, int bar_height) {
  return {0, bar_height, size.width, std::max(size.height - bar_height, 1)};
}

bool is_home_tab(const std::string& window_label, const std::string& tab_label) {
  return tab_label.starts_with(window_label + "-tab-home-");
}

namespace {

Status open_window_with_tab(Chrome& chrome, const std::string& window_label, const std::string& title,
                            const std::string& kind, const std::optional<std::string>& address,
                            std::optional<std::filesystem::path> data_folder) {
  WindowEntry entry;
  entry.data_folder = std::move(data_folder);
  return chrome_open_window_with(chrome, window_label, title, std::move(entry), [&]() -> Status {
    auto tab = chrome_add_tab(chrome, window_label, kind, address);
    if (!tab) return fail(tab.error());
    return {};
  });
}

}  // namespace

Status chrome_open_window(Chrome& chrome, const std::string& window_label, const std::string& title,
                          const std::string& address, std::optional<std::filesystem::path> data_folder) {
  return open_window_with_tab(chrome, window_label, title, "site", address, std::move(data_folder));
}

Status chrome_open_home_window(Chrome& chrome, const std::string& window_label, const std::string& title) {
  return open_window_with_tab(chrome, window_label, title, "home", std::nullopt, std::nullopt);
}

Status chrome_open_window_with(Chrome& chrome, const std::string& window_label, const std::string& title,
                               WindowEntry entry, const std::function<Status()>& add_tabs) {
  auto construction = chrome.state.serialise_construction(window_label);
  // Another request's window is never replaced, nor torn down by our rollback.
  if (chrome.windows.window_exists(window_label)) {
    return fail("window: a window labelled '" + window_label + "' already exists");
  }
  {
    auto entries = chrome.state.entries().lock();
    if (!entries) return fail(kPoisoned);
    (**entries)[window_label] = std::move(entry);
  }
  bool built = false;
  if (auto status = build_window(chrome, window_label, title, add_tabs, built); !status) {
    if (built && chrome.windows.window_exists(window_label)) (void)chrome.windows.destroy_window(window_label);
    remove_entry(chrome.state, window_label);
    if (built) window_list_changed(chrome);  // a list read meanwhile may have shown it
    return status;
  }
  chrome_layout(chrome, window_label);
  (void)chrome.windows.show_window(window_label);
  (void)chrome.windows.focus_window(window_label);
  window_list_changed(chrome);
  return {};
}

namespace {

void lay_out_at(Chrome& chrome, const std::string& window_label, platform::Size size) {
  auto& windows = chrome.windows;
  std::vector<std::string> labels;
  FullScreen full_screen = FullScreen::None;
  bool compare = false;
  {
    auto entries = chrome.state.entries().lock();
    if (entries) {
      auto it = (*entries)->find(window_label);
      if (it != (*entries)->end()) compare = it->second.compare.has_value();
      if (it != (*entries)->end()) {
        for (const auto& tab : it->second.tabs) labels.push_back(tab.label);
        full_screen = it->second.full_screen;
      }
    }
  }
  if (compare) return lay_out_compare(chrome, window_label, size);
  const bool bar_shown = full_screen == FullScreen::None;
  const std::string bar = window_label + "-bar";
  const int height = bar_height(windows);
  if (windows.web_view_exists(bar)) {
    (void)windows.set_web_view_bounds(bar, bar_bounds(size, height));
    (void)(bar_shown ? windows.show_web_view(bar) : windows.hide_web_view(bar));
  }
  const platform::Rect tab = bar_shown ? tab_bounds(size, height) : platform::Rect{0, 0, size.width, size.height};
  for (const auto& label : labels) {
    if (windows.web_view_exists(label)) (void)windows.set_web_view_bounds(label, tab);
  }
}

}  // namespace

void chrome_layout(Chrome& chrome, const std::string& window_label) {
  // Layouts run on a command's thread and on the main loop's (a resize).
  // One that read the size before the window changed must not have the last
  // word over the resize's own: the size is read again after each pass.
  auto size = chrome.windows.inner_size(window_label);
  for (int pass = 0; size && pass < 3; ++pass) {
    lay_out_at(chrome, window_label, *size);
    auto after = chrome.windows.inner_size(window_label);
    if (!after || *after == *size) return;
    size = after;
  }
}

void notify_bar(Chrome& chrome, const std::string& window_label, const std::string& event,
                const nlohmann::json& payload) {
  (void)chrome.windows.emit_event(window_label + "-bar", event, payload);
}

void tabs_changed(Chrome& chrome, const std::string& window_label) {
  // A pane that fell asleep or woke gives way to its placeholder or back.
  if (is_compare_window(chrome.state, window_label)) chrome_layout(chrome, window_label);
  notify_bar(chrome, window_label, "chrome-tabs");
}

void window_list_changed(Chrome& chrome) {
  if (auto listener = chrome.state.window_list_listener()) listener();
}

void bring_to_front(platform::WindowSystem& windows, const std::string& window_label) {
  (void)windows.restore_window(window_label);
  (void)windows.show_window(window_label);
  (void)windows.set_always_on_top(window_label, true);
  (void)windows.focus_window(window_label);
  (void)windows.set_always_on_top(window_label, false);
}

}  // namespace talvio::chrome
