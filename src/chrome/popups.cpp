#include "chrome/popups.h"

#include <cstdio>

#include "chrome/chrome.h"
#include "chrome/compare.h"
#include "chrome/tab_commands.h"

namespace talvio::chrome {
namespace {

// Shows the opened tab once the engine has its view; a view that never came
// leaves no tab behind.
void show_opened_tab(Chrome& chrome, const std::string& window_label, const std::string& label) {
  if (!chrome.windows.web_view_exists(label)) {
    (void)chrome_tab_close(chrome, window_label, label);
    return;
  }
  (void)chrome_activate_tab(chrome, window_label, label);
}

void close_opened_tab(Chrome& chrome, const std::string& window_label, const std::string& label,
                      const std::string& opener_label) {
  if (!chrome_tab_close(chrome, window_label, label)) return;  // the person closed it first
  if (chrome.windows.web_view_exists(opener_label)) (void)chrome_activate_tab(chrome, window_label, opener_label);
}

// A compare window holds only its panes: a pane's pop-up opens in its
// tool's own window, in the same profile, still related to its opener.
std::string window_for_popup(Chrome& chrome, const std::string& window_label, const std::string& opener_label) {
  if (!is_compare_window(chrome.state, window_label)) return window_label;
  auto pane = pane_of(chrome.state, window_label, opener_label);
  auto find = chrome.state.pane_popup_window();
  return pane && find ? find(*pane) : "";
}

}  // namespace

bool is_blank_page(const std::string& address) { return address.empty() || address == "about:blank"; }

std::function<std::optional<platform::WebViewOptions>(const platform::PopupRequest&)> popup_handler(
    Chrome chrome, std::string window_label, std::string opener_label) {
  return [chrome, window_label, opener_label](
             const platform::PopupRequest& request) mutable -> std::optional<platform::WebViewOptions> {
    if (!request.user_gesture) return std::nullopt;  // pop-ups need a click
    // A page clicking for itself still opens only a few a second.
    if (!chrome.state.new_window_budget().take(opener_label)) {
      std::fprintf(stderr, "talvio: pop-up refused: %s asked for more than %zu a second\n", opener_label.c_str(),
                   kMaxNewWindowsPerSecond);
      return std::nullopt;
    }
    const std::string target = window_for_popup(chrome, window_label, opener_label);
    if (target.empty()) return std::nullopt;
    auto view = chrome_reserve_opened_tab(chrome, target, request.url);
    if (!view) return std::nullopt;
    const std::string label = view->label;
    if (target != window_label) view->popup_window = target;
    // Both run after the engine has made the view: they wait for the main loop.
    view->on_close = [chrome, target, label, opener_label]() mutable {
      chrome.state.start_thread([chrome, target, label, opener_label]() mutable {
        close_opened_tab(chrome, target, label, opener_label);
      });
    };
    chrome.state.start_thread([chrome, target, label]() mutable { show_opened_tab(chrome, target, label); });
    return std::move(view).value();
  };
}

}  // namespace talvio::chrome
