// open_panel, hiding and the focus watcher.
#include <mutex>

#include "panel/panel.h"
#include "platform/text_scale.h"

namespace talvio::panel {
namespace {

using platform::WindowEvent;

std::uint64_t elapsed(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

platform::WindowOptions window_options(Kind kind, bool composited, double text_scale) {
  platform::WindowOptions options;
  options.label = kPanelLabel;
  options.title = kPanelTitle;
  options.inner_size = window_size(kind, text_scale);
  options.resizable = false;
  options.decorated = false;  // the page draws the panel's edge and its own shadow
  // Where nothing composites, a clear window shows black: draw it opaque and
  // rectangular instead.
  options.transparent = composited;
  options.keep_above = true;
  options.skip_taskbar = true;
  options.utility = true;
  options.visible = false;
  options.keeps_program_running = false;  // the program ends with its last other window
  return options;
}

platform::WebViewOptions view_options(Kind kind, const std::string& opener, bool composited) {
  platform::WebViewOptions view;
  view.label = kPanelLabel;
  view.page = platform::PageAddress::local(panel_page(kind, opener));
  view.fill_window = true;
  view.transparent_background = composited;
  return view;
}

platform::WindowEventHandler focus_handler(Panel panel) {
  return [panel](const WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::FocusLost) return;
    // Off the event loop: the watcher sleeps, then asks the loop questions.
    panel.state.start_thread([panel] { watch_focus_loss(panel); });
  };
}

Status create_panel_window(Panel panel, Kind kind, const std::string& opener, double text_scale) {
  auto& windows = panel.windows;
  bool composited = windows.compositing();
  if (auto status = windows.create_window(window_options(kind, composited, text_scale)); !status) {
    return fail(kCouldNotOpen + status.error());
  }
  if (auto status = windows.add_web_view(kPanelLabel, view_options(kind, opener, composited)); !status) {
    // An empty panel window would be reused as it is; try afresh next time.
    (void)windows.destroy_window(kPanelLabel);
    return fail(kCouldNotOpen + status.error());
  }
  (void)windows.set_window_event_handler(kPanelLabel, focus_handler(panel));
  return {};
}

// Hiding with the sequence already held.
void hide_in_sequence(Panel panel, HideReason reason) {
  std::uint64_t now = panel.state.clock().now_ms();
  if (auto record = panel.state.record().lock()) {
    PanelRecord& r = **record;
    if (!r.visible) return;
    r.visible = false;
    if (reason == HideReason::Blur) {
      r.blur_hidden_at = now;
      r.blur_hidden_kind = r.kind;
    }
  }
  // A broken state cannot say; the window is hidden regardless.
  auto& windows = panel.windows;
  if (!windows.window_exists(kPanelLabel)) return;
  (void)windows.emit_event(kPanelLabel, "panel-hidden", nullptr);
  (void)windows.hide_window(kPanelLabel);
}

enum class Decision { Proceed, Swallow, Toggle };

Result<Decision> decide(Panel panel, const std::string& caller, const std::string& kind, std::uint64_t now) {
  auto record = panel.state.record().lock();
  if (!record) return fail(record.error());
  PanelRecord& r = **record;
  if (!r.blur_hidden_kind.empty() && r.blur_hidden_kind == kind &&
      elapsed(now, r.blur_hidden_at) < kSwallowReopenMs) {
    r.blur_hidden_kind.clear();
    r.blur_hidden_at = 0;
    return Decision::Swallow;
  }
  if (r.visible && r.kind == kind && r.opener == caller) return Decision::Toggle;
  return Decision::Proceed;
}

struct CallerGeometry {
  double scale = 1;
  platform::Rect client;
  std::optional<platform::Rect> monitor;
};

Result<CallerGeometry> measure(platform::WindowSystem& windows, const std::string& caller) {
  CallerGeometry out;
  auto scale = windows.scale_factor(caller);
  if (!scale) return fail(scale.error());
  auto client = windows.client_rect_physical(caller);
  if (!client) return fail(client.error());
  auto monitor = windows.monitor_rect_physical(caller);
  if (!monitor) return fail(monitor.error());
  out.scale = *scale;
  out.client = *client;
  out.monitor = *monitor;
  return out;
}

Status mark_shown(Panel panel, const std::string& kind, const std::string& caller, std::uint64_t now) {
  auto record = panel.state.record().lock();
  if (!record) return fail(record.error());
  PanelRecord& r = **record;
  r.kind = kind;
  r.opener = caller;
  r.shown_at = now;
  r.visible = true;
  return {};
}

void mark_not_shown(Panel panel) {
  if (auto record = panel.state.record().lock()) (*record)->visible = false;
}

}  // namespace

std::string filter_label(std::string_view label) {
  std::string out;
  for (char c : label) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) out.push_back(c);
  }
  return out;
}

std::string panel_page(Kind kind, std::string_view opener) {
  return std::string(kPanelPage) + "?kind=" + std::string(kind_name(kind)) + "&from=" + filter_label(opener);
}

Status open_panel(Panel panel, const std::string& caller, const std::string& kind_text,
                  const std::string& anchor_text) {
  auto kind = parse_kind(kind_text);
  if (!kind) return fail(kUnknownKind);
  auto anchor = parse_anchor(anchor_text);
  if (!anchor) return fail(kUnknownAnchor);
  if (caller == kPanelLabel) return {};

  std::uint64_t now = panel.state.clock().now_ms();
  auto sequence = panel.state.sequence();
  auto decision = decide(panel, caller, kind_text, now);
  if (!decision) return fail(decision.error());
  if (*decision == Decision::Swallow) return {};
  if (*decision == Decision::Toggle) {
    hide_in_sequence(panel, HideReason::Closed);
    return {};
  }

  auto& windows = panel.windows;
  auto geometry = measure(windows, caller);
  if (!geometry) return fail(geometry.error());
  // At a large desktop text size the panel, and the caller's bar it sits
  // under, are larger by it, as if the monitor's scale were.
  const double text_scale = windows.desktop_text_scale();
  const double scale = geometry->scale * platform::usable_text_scale(text_scale);
  Placement place = place_panel(*kind, *anchor, scale, geometry->client, geometry->monitor);

  bool existed = windows.window_exists(kPanelLabel);
  if (existed) {
    (void)windows.set_inner_size(kPanelLabel, window_size(*kind, text_scale));
  } else if (auto status = create_panel_window(panel, *kind, caller, text_scale); !status) {
    return status;
  }
  (void)windows.move_physical(kPanelLabel, place.x, place.y);

  if (auto status = mark_shown(panel, kind_text, caller, now); !status) return status;
  if (existed) {
    (void)windows.emit_event(kPanelLabel, "panel-show", {{"kind", kind_text}, {"from", filter_label(caller)}});
  }
  if (auto status = windows.show_window(kPanelLabel); !status) {
    // The window stays hidden, so the state must not claim otherwise.
    mark_not_shown(panel);
    return status;
  }
  (void)windows.focus_window(kPanelLabel);
  return {};
}

void hide_panel(Panel panel, HideReason reason) {
  auto sequence = panel.state.sequence();
  hide_in_sequence(panel, reason);
}

void watch_focus_loss(Panel panel) {
  panel.state.clock().sleep(kFocusSettle);
  // In sequence, so an open that lands meanwhile is judged by its own time.
  auto sequence = panel.state.sequence();
  auto& windows = panel.windows;
  if (!windows.window_exists(kPanelLabel)) return;
  auto focused = windows.is_focused(kPanelLabel);
  bool unfocused = !focused || !*focused;
  bool may_hide = false;
  {
    std::uint64_t now = panel.state.clock().now_ms();
    auto record = panel.state.record().lock();
    if (!record) return;
    may_hide = (*record)->visible && elapsed(now, (*record)->shown_at) >= kShowGuardMs;
  }
  if (may_hide && unfocused) hide_in_sequence(panel, HideReason::Blur);
}

}  // namespace talvio::panel
