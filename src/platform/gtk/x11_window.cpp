#include "platform/gtk/x11_window.hpp"

#include <gdk/gdkx.h>

namespace kelvo::platform::gtk {

guint32 x11_server_time(GtkWidget* window) {
  gtk_widget_realize(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk_window);
}

bool x11_keeps_input_focus(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return false;
  ::Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(GDK_WINDOW_XDISPLAY(gdk_window), &focus, &revert_to);
  if (focus == None || focus == PointerRoot) return false;
  // Only our own windows are looked up (GDK focuses a child of the toplevel): asking the server about
  // another client's window could fail once it is gone.
  GdkWindow* focused = gdk_x11_window_lookup_for_display(gdk_window_get_display(gdk_window), focus);
  return focused && gdk_window_get_toplevel(focused) == gdk_window_get_toplevel(gdk_window);
}

}  // namespace kelvo::platform::gtk
