#pragma once
// The status item as an icon in the desktop's system tray (XEmbed, X11). A left click reaches the shell;
// the menu opens on a right click. Without a tray on the desktop the icon is simply not shown.

#include <gtk/gtk.h>

#include "platform/gtk/menus.hpp"
#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

class StatusItem {
 public:
  StatusItem() = default;
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;
  ~StatusItem();

  // Fails when the icon is not a PNG image or a status item exists already.
  Status create(StatusItemSpec spec, MenuWidgets& menus);

 private:
  static gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer data);
  void popup(guint button, guint32 time);

  StatusItemSpec spec_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace kelvo::platform::gtk
