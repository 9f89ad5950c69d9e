/*
 * Registers shortcuts as passive key grabs on the X root window and turns the key events they
 * cause into pressed and released calls of the handler. grab() translates a Shortcut into a key
 * code and an X modifier mask and stores both; the filter compares incoming events with the stored
 * pair, and ungrab() and the destructor release by it. The first successful grab installs the GDK
 * filter, which then stays until destruction even when no shortcut is left. GDK holds the object
 * as a raw pointer, so the destructor has to remove the filter.
 */
#include "platform/gtk/x11_key_grabs.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; the seam's Status is meant below

#include <algorithm>

namespace kelvo::platform::gtk {

namespace {

// The modifiers that are state, not intent: a shortcut fires with Caps Lock or Num Lock on or off.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Masking an event's state with these drops the lock and mouse button bits, so that it can equal a
// stored mask exactly.
constexpr unsigned kIntentMasks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The seam's bits differ from X's: kShift | kControl is 3, ShiftMask | ControlMask is 5.
unsigned x_modifiers(std::uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kShift) mask |= ShiftMask;
  if (modifiers & kControl) mask |= ControlMask;
  if (modifiers & kAlt) mask |= Mod1Mask;
  if (modifiers & kSuper) mask |= Mod4Mask;
  return mask;
}

KeySym key_symbol(char key) {
  // X numbers these symbols consecutively: 'C' gives XK_a + 2, which is XK_c. A lower-case letter
  // falls through to NoSymbol and grab() refuses it.
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return XK_0 + (key - '0');
  return NoSymbol;
}

Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

void ungrab_all_variants(Display* display, int keycode, unsigned modifiers) {
  Window root = DefaultRootWindow(display);
  // The server keeps each lock variant as a grab of its own, so this walks the same masks as
  // grab().
  for (unsigned lock : kLockMasks) XUngrabKey(display, keycode, modifiers | lock, root);
}

}  // namespace

X11KeyGrabs::~X11KeyGrabs() {
  Display* display = x_display();
  if (display) {
    for (const Grab& grab : grabs_) ungrab_all_variants(display, grab.keycode, grab.modifiers);
  }
  // Removal matches the function and the data pointer together, so both must be the ones given to
  // gdk_window_add_filter.
  if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
}

Status X11KeyGrabs::grab(const Shortcut& shortcut) {
  Display* display = x_display();
  if (!display) return Error{"global shortcuts need an X11 display"};
  if (std::ranges::any_of(grabs_, [&](const Grab& g) { return g.shortcut == shortcut; })) {
    return Error{"the shortcut is registered already"};
  }
  KeySym symbol = key_symbol(shortcut.key);
  int keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  // Zero must not reach XGrabKey: there it means AnyKey and would grab every key with these
  // modifiers.
  if (keycode == 0) return Error{"the key has no key code on this keyboard"};
  unsigned modifiers = x_modifiers(shortcut.modifiers);

  GdkDisplay* gdk_display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk_display);
  Window root = DefaultRootWindow(display);
  for (unsigned lock : kLockMasks) XGrabKey(display, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  // XGrabKey has no reply and its errors arrive later; this round trip brings them in while the
  // trap is still set.
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // BadAccess: another program grabbed the combination first; release the variants that were taken.
    gdk_x11_display_error_trap_push(gdk_display);
    ungrab_all_variants(display, keycode, modifiers);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return Error{"the shortcut is taken by another program"};
  }
  if (!filtering_) {
    // Only presses are repeated while a key is held, so each release is the key's real release.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    gdk_window_add_filter(gdk_get_default_root_window(), filter, this);
    filtering_ = true;
  }
  grabs_.push_back(Grab{shortcut, keycode, modifiers});
  return {};
}

Status X11KeyGrabs::ungrab(const Shortcut& shortcut) {
  auto it = std::ranges::find_if(grabs_, [&](const Grab& g) { return g.shortcut == shortcut; });
  if (it == grabs_.end()) return Error{"the shortcut is not registered"};
  if (Display* display = x_display()) {
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    ungrab_all_variants(display, it->keycode, it->modifiers);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  }
  // The entry goes even when there is no X11 display. If the key is still held, its down state
  // goes too, and the handler hears no release.
  grabs_.erase(it);
  return {};
}

GdkFilterReturn X11KeyGrabs::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11KeyGrabs*>(data);
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  // Ctrl+Shift with Num Lock on arrives as 4 + 1 + 16 = 21 and leaves 5, the mask grab() stored.
  unsigned modifiers = key.state & kIntentMasks;
  auto it = std::ranges::find_if(self->grabs_, [&](const Grab& g) {
    return g.keycode == static_cast<int>(key.keycode) && g.modifiers == modifiers;
  });
  // A release often arrives with a modifier already let go: match it by key alone while it is down.
  if (it == self->grabs_.end() && event->type == KeyRelease) {
    it = std::ranges::find_if(self->grabs_, [&](const Grab& g) { return g.down && g.keycode == int(key.keycode); });
  }
  if (it == self->grabs_.end()) return GDK_FILTER_CONTINUE;
  bool pressed = event->type == KeyPress;
  if (pressed == it->down) return GDK_FILTER_REMOVE;  // a repeated press
  // Recorded before the handler runs, because a handler that calls grab() or ungrab() changes the
  // vector and can invalidate the iterator.
  it->down = pressed;
  Shortcut shortcut = it->shortcut;  // the handler may unregister it
  if (self->handler_) self->handler_(shortcut, pressed ? ShortcutState::pressed : ShortcutState::released);
  return GDK_FILTER_REMOVE;
}

}  // namespace kelvo::platform::gtk
