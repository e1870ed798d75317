// The program's own key: on an X11 display grabbed on the root window, in
// every combination of the locks a person may have on (Caps Lock, Num Lock),
// with X errors trapped so that a key another program holds only reports
// Taken. In a Wayland session such a grab would only see keys meant for the
// program's own windows, so the desktop's portal is asked instead.
#include "platform/gtk/gtk_state.h"
#include "platform/gtk/gtk_window_system.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gtk/gtk_global_key_portal.h"

// Xlib's macros (Status, None, …) come last, after every header of ours.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace talvio::platform::gtk {
namespace {

struct HeldKey {
  Display* display = nullptr;
  ::Window root = 0;
  int keycode = 0;
  unsigned modifiers = 0;
  std::function<void()> pressed;
};

std::unique_ptr<HeldKey> g_held;  // main thread only

constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kModifiersCompared = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

unsigned modifiers_of(const GlobalKey& key) {
  return (key.ctrl ? ControlMask : 0) | (key.alt ? Mod1Mask : 0) | (key.shift ? ShiftMask : 0) |
         (key.super ? Mod4Mask : 0);
}

// "Space" and letters by GDK's names ("space", "a"); digits and F-keys as they are.
guint keyval_of(const std::string& key) {
  if (key == "Space") return GDK_KEY_space;
  std::string name = key;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return gdk_keyval_from_name(name.c_str());
}

GdkFilterReturn key_filter_cb(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(native);
  if (!g_held || event->type != KeyPress) return GDK_FILTER_CONTINUE;
  if (static_cast<int>(event->xkey.keycode) != g_held->keycode) return GDK_FILTER_CONTINUE;
  if ((event->xkey.state & kModifiersCompared) != g_held->modifiers) return GDK_FILTER_CONTINUE;
  if (g_held->pressed) g_held->pressed();
  return GDK_FILTER_REMOVE;
}

void ungrab(const HeldKey& held) {
  for (unsigned locks : kLockVariants) XUngrabKey(held.display, held.keycode, held.modifiers | locks, held.root);
}

void release_held() {
  if (!g_held) return;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  ungrab(*g_held);
  gdk_x11_display_error_trap_pop_ignored(display);
  gdk_window_remove_filter(gdk_get_default_root_window(), key_filter_cb, nullptr);
  g_held.reset();
}

bool wayland_session() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (wayland && *wayland) || (type && std::strcmp(type, "wayland") == 0);
}

GlobalKeyResult grab(const GlobalKey& key, std::function<void()> pressed) {
  release_held();
  release_portal_key();
  // Under Wayland an X grab would hold the key without ever hearing it from
  // other programs' windows: without the portal, say it cannot be done.
  if (wayland_session()) {
    if (!portal_offers_global_shortcuts()) return GlobalKeyResult::Unsupported;
    return hand_key_to_portal(key, std::move(pressed)) ? GlobalKeyResult::Desktop : GlobalKeyResult::Unsupported;
  }
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return GlobalKeyResult::Unsupported;
  auto held = std::make_unique<HeldKey>();
  held->display = gdk_x11_display_get_xdisplay(display);
  held->root = gdk_x11_get_default_root_xwindow();
  const guint keyval = keyval_of(key.key);
  held->keycode = keyval == GDK_KEY_VoidSymbol ? 0 : XKeysymToKeycode(held->display, keyval);
  if (held->keycode == 0) return GlobalKeyResult::Unsupported;  // no such key on this keyboard
  held->modifiers = modifiers_of(key);
  held->pressed = std::move(pressed);
  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : kLockVariants) {
    XGrabKey(held->display, held->keycode, held->modifiers | locks, held->root, False, GrabModeAsync, GrabModeAsync);
  }
  XSync(held->display, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Another client holds one of the variants: let go of the ones we got.
    gdk_x11_display_error_trap_push(display);
    ungrab(*held);
    gdk_x11_display_error_trap_pop_ignored(display);
    return GlobalKeyResult::Taken;
  }
  g_held = std::move(held);
  gdk_window_add_filter(gdk_get_default_root_window(), key_filter_cb, nullptr);
  return GlobalKeyResult::Grabbed;
}

}  // namespace

GlobalKeyResult GtkWindowSystem::grab_global_key(const GlobalKey& key, std::function<void()> pressed) {
  return on_main<GlobalKeyResult>([&key, &pressed] { return grab(key, std::move(pressed)); });
}

// Written as Result<void>: Xlib defines Status as a macro.
Result<void> GtkWindowSystem::release_global_key() {
  return on_main<Result<void>>([]() -> Result<void> {
    release_held();
    release_portal_key();
    return {};
  });
}

}  // namespace talvio::platform::gtk
