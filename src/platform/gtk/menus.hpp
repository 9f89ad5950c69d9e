#pragma once
// GTK menus built from the seam's menus. Check items keep one state per id across every menu built here;
// the menu handler hears the ids of items the user activates, never of check marks set by the shell.

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kelvo::platform::gtk {

class MenuWidgets {
 public:
  explicit MenuWidgets(const MenuHandler& handler) : handler_(handler) {}
  MenuWidgets(const MenuWidgets&) = delete;
  MenuWidgets& operator=(const MenuWidgets&) = delete;

  // A new popup menu holding the items, in order; the caller owns it (floating reference). Of the
  // predefined items only the separator is built.
  GtkWidget* build(const Menu& menu);
  // A menu bar for `window`. Its items' accelerators go into `accelerators`, the window's; its predefined
  // items act on that window (about, hide, quit, editing, full screen, minimise, maximise, close).
  GtkWidget* build_bar(const Menu& menu, const AboutInfo& about, GtkWindow* window, GtkAccelGroup* accelerators);

  Result<bool> is_checked(std::string_view id) const;
  Status set_checked(std::string_view id, bool checked);

 private:
  GtkWidget* build_item(const MenuItem& item);  // nullptr: not built
  GtkWidget* build_predefined(const MenuItem& item);
  static void on_activate(GtkMenuItem* widget, gpointer data);
  static void on_predefined(GtkMenuItem* widget, gpointer data);

  struct Bar {
    GtkWindow* window;
    GtkAccelGroup* accelerators;
    const AboutInfo* about;
  };
  const Bar* bar_ = nullptr;  // set while a menu bar is being built

  const MenuHandler& handler_;
  std::map<std::string, bool, std::less<>> checked_;
  std::map<std::string, std::vector<GtkCheckMenuItem*>, std::less<>> check_widgets_;
  bool setting_ = false;  // check marks set by the shell are not the user's choice
};

// "Control+Alt+S" as a key and modifiers for an accelerator label; false when it does not parse.
bool parse_accelerator(std::string_view text, guint& key, GdkModifierType& modifiers);
// A shortcut in the menus' accelerator form: "Control+Alt+S".
std::string accelerator_text(const Shortcut& shortcut);

}  // namespace kelvo::platform::gtk
