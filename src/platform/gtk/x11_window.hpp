#pragma once
// Kept apart from the platform's main file: X11's headers define macros (Status, None) that clash.

#include <gtk/gtk.h>

namespace kelvo::platform::gtk {

// The X server's current time for a window (realized first); 0 (GDK_CURRENT_TIME) off X11. A window
// presented with it counts as brought forward by the user now, which window managers that prevent focus
// stealing honour.
guint32 x11_server_time(GtkWidget* window);

// Whether the X server still gives the keyboard to this window (or one inside it). A keyboard grab, such
// as a global shortcut being pressed, sends the window a focus-out although its focus does not move.
// Off X11, false.
bool x11_keeps_input_focus(GtkWidget* window);

}  // namespace kelvo::platform::gtk
