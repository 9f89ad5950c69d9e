#pragma once
// System-wide shortcuts through whichever facility the session offers: the desktop portal's
// GlobalShortcuts interface where the session bus has it (Wayland sessions), else X11 key grabs. Neither
// exists on a Wayland session without the portal: the program then says so once on standard error.

#include <gio/gio.h>

#include <memory>
#include <vector>

#include "platform/gtk/portal_shortcuts.hpp"
#include "platform/gtk/x11_key_grabs.hpp"
#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

class GlobalShortcuts {
 public:
  explicit GlobalShortcuts(const ShortcutHandler& handler) : handler_(handler), grabs_(handler) {}
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;
  ~GlobalShortcuts();

  // Chooses the facility, once the display is open. Asking the portal takes a moment: shortcuts
  // registered meanwhile are bound once it has answered.
  void start(ShortcutDescriber describe);

  // Fails when the shortcut is registered already or is not; with X11 key grabs, also when the key has no
  // key code or another program holds the same combination; without any facility, always.
  Status grab(const Shortcut& shortcut);
  Status ungrab(const Shortcut& shortcut);

 private:
  enum class Facility { choosing, portal, x11, none };
  void choose(bool portal_offered);

  const ShortcutHandler& handler_;
  Facility facility_ = Facility::choosing;
  GDBusConnection* bus_ = nullptr;
  GCancellable* choosing_ = nullptr;
  ShortcutDescriber describe_;
  std::vector<Shortcut> registered_;  // while choosing, and with the portal
  X11KeyGrabs grabs_;
  std::unique_ptr<PortalShortcuts> portal_;
};

}  // namespace kelvo::platform::gtk
