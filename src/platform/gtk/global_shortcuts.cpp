/*
 * Routes global shortcuts to the desktop portal or to X11 key grabs, whichever the session offers.
 * start() looks for a portal and choose() settles the facility, possibly after grab() has been
 * called; until then shortcuts wait in `registered_`. With the portal that list stays the full set
 * and is bound anew on each change, while X11 takes the waiting ones over and the list is emptied.
 */
#include "platform/gtk/global_shortcuts.hpp"

#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; the seam's Status is meant below

#include <algorithm>

#include "platform/gtk/session_bus.hpp"

namespace kelvo::platform::gtk {

namespace {
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
}

GlobalShortcuts::~GlobalShortcuts() {
  if (choosing_) {
    // The pending question's callback captures `this`, so it is cancelled before the members go.
    g_cancellable_cancel(choosing_);
    g_object_unref(choosing_);
  }
  // The portal object was given `bus_`, so it goes before the bus reference is dropped.
  portal_.reset();
  if (bus_) g_object_unref(bus_);
}

void GlobalShortcuts::start(ShortcutDescriber describe) {
  describe_ = std::move(describe);
  bus_ = session_bus();
  // Asked only where a portal runs or can be started, so that a session without one decides at once.
  if (!name_offered(bus_, kPortalName, true)) {
    choose(false);
    return;
  }
  choosing_ = g_cancellable_new();
  PortalShortcuts::ask_offered(bus_, choosing_, [this](bool offered) { choose(offered); });
}

void GlobalShortcuts::choose(bool portal_offered) {
  if (portal_offered) {
    facility_ = Facility::portal;
    portal_ = std::make_unique<PortalShortcuts>(bus_, handler_, describe_);
    if (!registered_.empty()) portal_->bind(registered_);
    return;
  }
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    facility_ = Facility::x11;
    // grab() has already answered for these shortcuts, so the result has no caller to go to.
    for (const Shortcut& shortcut : registered_) (void)grabs_.grab(shortcut);
  } else {
    facility_ = Facility::none;
    report_missing_entry_point("no global shortcuts: the session has no GlobalShortcuts portal and no X11 display");
  }
  registered_.clear();
}

Status GlobalShortcuts::grab(const Shortcut& shortcut) {
  if (facility_ == Facility::x11) return grabs_.grab(shortcut);
  if (facility_ == Facility::none) return Error{"the session offers no global shortcuts"};
  if (std::ranges::find(registered_, shortcut) != registered_.end()) return Error{"the shortcut is registered already"};
  registered_.push_back(shortcut);
  // Before the choice there is no portal object yet; choose() then binds the whole list at once.
  if (portal_) portal_->bind(registered_);
  return {};
}

Status GlobalShortcuts::ungrab(const Shortcut& shortcut) {
  if (facility_ == Facility::x11) return grabs_.ungrab(shortcut);
  if (!std::erase(registered_, shortcut)) return Error{"the shortcut is not registered"};
  if (portal_) portal_->bind(registered_);
  return {};
}

}  // namespace kelvo::platform::gtk
