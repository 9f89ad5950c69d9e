#pragma once
// System-wide shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the way a
// Wayland session offers them: one portal session holds the bound set; the desktop may ask the user to
// confirm or change each trigger, and tells presses and releases as Activated and Deactivated signals.

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

// What the desktop shows the user beside a shortcut it asks to confirm.
using ShortcutDescriber = std::function<std::string(const Shortcut&)>;

class PortalShortcuts {
 public:
  PortalShortcuts(GDBusConnection* bus, const ShortcutHandler& handler, ShortcutDescriber describe);
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  ~PortalShortcuts();

  // Makes the bound set this one, on the next turn of the event loop: changes made together bind once.
  void bind(std::vector<Shortcut> shortcuts);

  // The portal's trigger text for a shortcut ("CTRL+ALT+s") and the id it is bound under.
  static std::string trigger(const Shortcut& shortcut);
  static std::string shortcut_id(const Shortcut& shortcut);

  // Answers whether the session's portal has the GlobalShortcuts interface (asking may start the portal);
  // never once the cancellable is cancelled.
  using Answer = std::function<void(bool offered)>;
  static void ask_offered(GDBusConnection* bus, GCancellable* cancellable, Answer answer);

 private:
  using Response = std::function<void(guint32 code, GVariant* results)>;
  void sync();
  void request(const char* method, GVariant* parameters, const std::string& token, Response done);
  void on_session(GVariant* results);  // nullptr: refused
  void answer(const std::string& request_path, guint32 code, GVariant* results);
  void close_session();
  static void on_signal(GDBusConnection*, const char*, const char* path, const char*, const char* signal,
                        GVariant* parameters, gpointer data);

  GDBusConnection* bus_;
  const ShortcutHandler& handler_;
  ShortcutDescriber describe_;
  GCancellable* cancellable_;
  std::vector<Shortcut> wanted_;
  std::vector<Shortcut> bound_;
  std::map<std::string, Response> pending_;  // by request path
  std::string session_;
  bool busy_ = false;
  guint idle_ = 0;
  unsigned next_token_ = 0;
  std::vector<guint> subscriptions_;
};

}  // namespace kelvo::platform::gtk
