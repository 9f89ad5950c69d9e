#pragma once
// The status item, in whichever form the session shows: a StatusNotifierItem (Ayatana indicator) where a
// watcher runs on the session bus, else an icon in the X11 system tray (XEmbed). Neither exists on a
// Wayland session without a watcher: the program then says so once on standard error and runs without it.
//
// In the tray, a left click reaches the shell and the menu opens on a right click. A status-notifier host
// draws the menu itself: the host's activation (its left click where the host activates items, a middle
// click on hosts that open the menu on a left click) reaches the shell as a left click, without the
// press/release distinction, and the tooltip is the item's title.

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/menus.hpp"
#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

class StatusItem {
 public:
  StatusItem() = default;
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;
  ~StatusItem();

  // Fails when the icon is not a PNG image or a status item exists already. `identifier` names the item on
  // the session bus and the folder of its icon file.
  Status create(StatusItemSpec spec, MenuWidgets& menus, const std::string& identifier);

  // The text of the item's menu entry that shows this shortcut as its accelerator, if there is one.
  std::optional<std::string> menu_text(const Shortcut& shortcut) const;

 private:
  using ClickHandler = std::function<void(const StatusClick&)>;

  bool show_as_indicator(const std::string& identifier);
  void show_in_tray(GdkPixbuf* icon);
  static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer data);
  static GDBusMessage* on_bus_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer data);
  void popup(guint button, guint32 time);

  StatusItemSpec spec_;
  bool created_ = false;
  GtkWidget* menu_ = nullptr;
  GtkStatusIcon* icon_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint filter_ = 0;
  // Shared with activations read on the bus's worker thread, which may still be on their way to the main loop.
  std::shared_ptr<ClickHandler> on_click_;
};

}  // namespace kelvo::platform::gtk
