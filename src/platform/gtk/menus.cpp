/*
 * Turns menu descriptions into GTK widgets, for a window's menu bar or a standalone menu, and
 * carries out what their items do. Both builders pass each entry through build_item, which calls
 * build again for a submenu; bar_ is set just while build_bar runs and tells those nested calls
 * which window and accelerator group they work for. Activated items end up in on_activate, which
 * reports the id to handler_, or in on_predefined, which acts on the window itself. Check marks
 * are kept by id in checked_, apart from the widgets showing them, so menus sharing an id agree
 * and a rebuilt menu finds its mark again.
 */
#include "platform/gtk/menus.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <optional>
#include <string>

namespace kelvo::platform::gtk {

namespace {
// Keys of the data hung on each widget: the signal handlers read the item's details back from the
// widget, since the Menu it was built from need not outlive the build.
constexpr const char* kItemId = "kelvo-menu-id";
constexpr const char* kPredefined = "kelvo-predefined";
constexpr const char* kWindow = "kelvo-window";
constexpr const char* kAboutName = "kelvo-about-name";
constexpr const char* kAboutVersion = "kelvo-about-version";

// The key the page itself answers for an editing command: shown beside the item, never taken from the page.
std::optional<std::string> editing_key(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo: return "Control+Z";
    case PredefinedItem::redo: return "Control+Shift+Z";
    case PredefinedItem::cut: return "Control+X";
    case PredefinedItem::copy: return "Control+C";
    case PredefinedItem::paste: return "Control+V";
    case PredefinedItem::select_all: return "Control+A";
    default: return std::nullopt;
  }
}

// A null result is how on_predefined tells window and application items from editing ones.
const char* editing_command(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedItem::redo: return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedItem::cut: return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedItem::copy: return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedItem::paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedItem::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

// Sets the label's text without joining an accelerator group, so pressing the key does not
// activate the item.
void show_accelerator(GtkWidget* widget, std::string_view text) {
  guint key = 0;
  GdkModifierType modifiers{};
  if (!parse_accelerator(text, key, modifiers)) return;
  if (auto* label = GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget)))) gtk_accel_label_set_accel(label, key, modifiers);
}
}  // namespace

// Rewrites each part before a plus into GTK's bracket form and leaves the last part to GTK:
// "Ctrl+Shift+k" becomes "<Control><Shift>k". An unknown modifier returns false with key and
// modifiers untouched. The plus key must be given by name, as in "Control+plus": "Control++"
// leaves an empty modifier, which is refused.
bool parse_accelerator(std::string_view text, guint& key, GdkModifierType& modifiers) {
  std::string gtk_form;
  while (true) {
    auto plus = text.find('+');
    if (plus == std::string_view::npos) break;
    std::string_view modifier = text.substr(0, plus);
    if (modifier == "Control" || modifier == "Ctrl") gtk_form += "<Control>";
    else if (modifier == "Alt" || modifier == "Option") gtk_form += "<Alt>";
    else if (modifier == "Shift") gtk_form += "<Shift>";
    else if (modifier == "Super" || modifier == "Cmd" || modifier == "CmdOrCtrl") gtk_form += "<Primary>";
    else return false;
    text.remove_prefix(plus + 1);
  }
  gtk_form += text;
  gtk_accelerator_parse(gtk_form.c_str(), &key, &modifiers);
  // GTK reports text it cannot parse by setting the key to 0.
  return key != 0;
}

// The order of modifiers is fixed, so equal shortcuts give equal text: kShift and kControl with
// key "K" give "Control+Shift+K".
std::string accelerator_text(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers & kControl) text += "Control+";
  if (shortcut.modifiers & kAlt) text += "Alt+";
  if (shortcut.modifiers & kShift) text += "Shift+";
  if (shortcut.modifiers & kSuper) text += "Super+";
  return text + shortcut.key;
}

GtkWidget* MenuWidgets::build(const Menu& menu) {
  GtkWidget* shell = gtk_menu_new();
  for (const MenuItem& item : menu) {
    if (GtkWidget* widget = build_item(item)) gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
  }
  gtk_widget_show_all(shell);
  return shell;
}

GtkWidget* MenuWidgets::build_bar(const Menu& menu, const AboutInfo& about, GtkWindow* window,
                                  GtkAccelGroup* accelerators) {
  // A local that bar_ points to during the build, so bar_ must be cleared before returning;
  // whatever a handler needs later is stored on the widget instead.
  Bar bar{window, accelerators, &about};
  bar_ = &bar;
  GtkWidget* menu_bar = gtk_menu_bar_new();
  for (const MenuItem& item : menu) {
    if (GtkWidget* widget = build_item(item)) gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), widget);
  }
  bar_ = nullptr;
  gtk_widget_show_all(menu_bar);
  return menu_bar;
}

GtkWidget* MenuWidgets::build_predefined(const MenuItem& item) {
  if (item.predefined == PredefinedItem::separator) return gtk_separator_menu_item_new();
  // Outside a window's menu bar (the status item's menu) only separators are built.
  if (!bar_ || item.predefined == PredefinedItem::services || item.predefined == PredefinedItem::hide_others) return nullptr;
  GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
  // Stored plus one, because null data means no entry in GObject: value 0 is kept as 1, and
  // on_predefined subtracts the one again.
  g_object_set_data(G_OBJECT(widget), kPredefined, GINT_TO_POINTER(static_cast<int>(item.predefined) + 1));
  // A bare pointer with no reference taken: the window must still exist when the item is
  // activated.
  g_object_set_data(G_OBJECT(widget), kWindow, bar_->window);
  if (item.predefined == PredefinedItem::about) {
    // Copies owned by the widget, so the AboutInfo is needed only until build_bar returns.
    g_object_set_data_full(G_OBJECT(widget), kAboutName, g_strdup(bar_->about->name.c_str()), g_free);
    g_object_set_data_full(G_OBJECT(widget), kAboutVersion, g_strdup(bar_->about->version.c_str()), g_free);
  }
  if (auto key = editing_key(item.predefined)) show_accelerator(widget, *key);
  if (item.predefined == PredefinedItem::full_screen) {
    gtk_widget_add_accelerator(widget, "activate", bar_->accelerators, GDK_KEY_F11, GdkModifierType{}, GTK_ACCEL_VISIBLE);
  }
  g_signal_connect(widget, "activate", G_CALLBACK(on_predefined), this);
  return widget;
}

void MenuWidgets::on_predefined(GtkMenuItem* widget, gpointer) {
  auto item = static_cast<PredefinedItem>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kPredefined)) - 1);
  auto* window = static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(widget), kWindow));
  if (!window) return;
  if (const char* command = editing_command(item)) {
    // The editing commands of the page the user works in.
    if (GtkWidget* focus = gtk_window_get_focus(window); focus && WEBKIT_IS_WEB_VIEW(focus)) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
    }
    // Returns even when no web view has the focus; an editing item then does nothing.
    return;
  }
  // There is no GdkWindow until the window is realized; the state is then empty and counts as not
  // full screen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState{};
  switch (item) {
    case PredefinedItem::about:
      gtk_show_about_dialog(window, "program-name", g_object_get_data(G_OBJECT(widget), kAboutName), "version",
                            g_object_get_data(G_OBJECT(widget), kAboutVersion), nullptr);
      break;
    case PredefinedItem::hide:
      // Hides every window of the application, not just the one whose menu was used.
      if (GtkApplication* app = gtk_window_get_application(window)) {
        for (GList* each = gtk_application_get_windows(app); each; each = each->next) gtk_widget_hide(GTK_WIDGET(each->data));
      }
      break;
    case PredefinedItem::quit:
      // Ends the main loop at once, without sending the windows a close request first.
      if (GtkApplication* app = gtk_window_get_application(window)) g_application_quit(G_APPLICATION(app));
      break;
    case PredefinedItem::full_screen:
      if (state & GDK_WINDOW_STATE_FULLSCREEN) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case PredefinedItem::minimise:
      gtk_window_iconify(window);
      break;
    case PredefinedItem::zoom:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    case PredefinedItem::close_window:
      gtk_window_close(window);  // as the title bar's button: the shell decides (it hides instance windows)
      break;
    default:
      break;
  }
}

GtkWidget* MenuWidgets::build_item(const MenuItem& item) {
  GtkWidget* widget = nullptr;
  switch (item.kind) {
    case MenuItem::Kind::predefined:
      return build_predefined(item);
    case MenuItem::Kind::submenu:
      widget = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build(item.items));
      break;
    case MenuItem::Kind::check: {
      widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      // The first build of an id takes the item's mark, or false. Later builds keep the current
      // mark unless the item states one: a mark the user turned on survives a rebuild with no
      // value given, but a given false clears it.
      auto [state, added] = checked_.try_emplace(item.id, item.checked.value_or(false));
      if (!added && item.checked) state->second = *item.checked;
      // Must come before "activate" is connected below: changing the mark emits that signal, and
      // building a menu would otherwise call the handler.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), state->second);
      check_widgets_[item.id].push_back(GTK_CHECK_MENU_ITEM(widget));
      // Drops the dying widget from the list, so set_checked does not touch freed memory. The mark
      // in checked_ stays.
      g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                         auto* self = static_cast<MenuWidgets*>(data);
                         auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(gone), kItemId));
                         if (auto it = self->check_widgets_.find(id ? id : ""); it != self->check_widgets_.end())
                           std::erase(it->second, GTK_CHECK_MENU_ITEM(gone));
                       }),
                       this);
      break;
    }
    case MenuItem::Kind::normal:
      widget = gtk_menu_item_new_with_label(item.text.c_str());
      break;
  }
  gtk_widget_set_sensitive(widget, item.enabled);
  guint key = 0;
  GdkModifierType modifiers{};
  if (item.accelerator && parse_accelerator(*item.accelerator, key, modifiers)) {
    if (bar_) {
      // A window's menu bar: the key runs the item when the page leaves it (see the window's key handler).
      gtk_widget_add_accelerator(widget, "activate", bar_->accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
    } else if (auto* label = GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget)))) {
      // The status item's menu shows it only: the shortcut itself is global, not the menu's.
      gtk_accel_label_set_accel(label, key, modifiers);
    }
  }
  // A submenu's parent just opens its menu, so it gets no id and reports nothing.
  if (item.kind != MenuItem::Kind::submenu) {
    g_object_set_data_full(G_OBJECT(widget), kItemId, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
  }
  return widget;
}

void MenuWidgets::on_activate(GtkMenuItem* widget, gpointer data) {
  auto* self = static_cast<MenuWidgets*>(data);
  // set_checked is updating the widgets, and each one that changes emits "activate" too; without
  // this return the handler would run again for each.
  if (self->setting_) return;
  // A copy, so the id stays valid even if the handler rebuilds the menus and destroys this widget.
  std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kItemId));
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // The toolkit has flipped this mark; every menu showing the same id follows.
    (void)self->set_checked(id, gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)));
  }
  if (self->handler_) self->handler_(id);
}

// An id is known once a check item with it has been built; any other gives an error, not false.
Result<bool> MenuWidgets::is_checked(std::string_view id) const {
  auto it = checked_.find(id);
  if (it == checked_.end()) return Error{"no check item " + std::string(id)};
  return it->second;
}

// Changes the mark without calling handler_. With two menus showing one id, a click turns the
// first on and on_activate comes here with true: the first already matches and emits nothing, the
// second flips and its signal is ignored, so the handler runs once.
Status MenuWidgets::set_checked(std::string_view id, bool checked) {
  auto it = checked_.find(id);
  if (it == checked_.end()) return Error{"no check item " + std::string(id)};
  it->second = checked;
  setting_ = true;
  for (GtkCheckMenuItem* widget : check_widgets_[std::string(id)]) gtk_check_menu_item_set_active(widget, checked);
  setting_ = false;
  return {};
}

}  // namespace kelvo::platform::gtk
