#pragma once
// System-wide shortcuts on X11: a passive key grab on the root window for each shortcut (with every
// combination of the Caps Lock and Num Lock modifiers), and a GDK filter that reads the grabbed keys.

#include <gdk/gdk.h>

#include <vector>

#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

class X11KeyGrabs {
 public:
  explicit X11KeyGrabs(const ShortcutHandler& handler) : handler_(handler) {}
  X11KeyGrabs(const X11KeyGrabs&) = delete;
  X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;
  ~X11KeyGrabs();

  // Fails when the display is not X11, the key has no key code, the shortcut is registered already,
  // or another program holds the same combination.
  Status grab(const Shortcut& shortcut);
  Status ungrab(const Shortcut& shortcut);

 private:
  struct Grab {
    Shortcut shortcut;
    int keycode;
    unsigned modifiers;
    bool down = false;  // held keys repeat their presses; the handler hears one press and one release
  };
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer data);

  const ShortcutHandler& handler_;
  std::vector<Grab> grabs_;
  bool filtering_ = false;
};

}  // namespace kelvo::platform::gtk
