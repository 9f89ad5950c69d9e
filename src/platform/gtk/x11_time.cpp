/*
 * Asks the X server for its clock through the widget's GdkWindow, which exists only once the
 * widget is realized.
 */
#include "platform/gtk/x11_time.hpp"

#include <gdk/gdkx.h>

namespace kelvo::platform::gtk {

guint32 x11_server_time(GtkWidget* window) {
  gtk_widget_realize(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk_window);
}

}  // namespace kelvo::platform::gtk
