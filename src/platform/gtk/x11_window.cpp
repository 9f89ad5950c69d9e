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
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  ::Window toplevel = GDK_WINDOW_XID(gdk_window);
  ::Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(display, &focus, &revert_to);
  // GDK gives the focus to a child of the toplevel: walk up to the root.
  while (focus != 0 && focus != PointerRoot) {
    if (focus == toplevel) return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

}  // namespace kelvo::platform::gtk
