#include "platform/gtk/menus.hpp"

#include <algorithm>

namespace kelvo::platform::gtk {

namespace {
constexpr const char* kItemId = "kelvo-menu-id";
}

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
  return key != 0;
}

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

GtkWidget* MenuWidgets::build_item(const MenuItem& item) {
  GtkWidget* widget = nullptr;
  switch (item.kind) {
    case MenuItem::Kind::predefined:
      // The other predefined items (edit, window and application commands) are not built here yet.
      return item.predefined == PredefinedItem::separator ? gtk_separator_menu_item_new() : nullptr;
    case MenuItem::Kind::submenu:
      widget = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build(item.items));
      break;
    case MenuItem::Kind::check: {
      widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      auto [state, added] = checked_.try_emplace(item.id, item.checked.value_or(false));
      if (!added && item.checked) state->second = *item.checked;
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), state->second);
      check_widgets_[item.id].push_back(GTK_CHECK_MENU_ITEM(widget));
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
    // Shown beside the text only: the shortcut itself is global, not the menu's.
    if (auto* label = GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget)))) gtk_accel_label_set_accel(label, key, modifiers);
  }
  if (item.kind != MenuItem::Kind::submenu) {
    g_object_set_data_full(G_OBJECT(widget), kItemId, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
  }
  return widget;
}

void MenuWidgets::on_activate(GtkMenuItem* widget, gpointer data) {
  auto* self = static_cast<MenuWidgets*>(data);
  if (self->setting_) return;
  std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kItemId));
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // The toolkit has flipped this mark; every menu showing the same id follows.
    (void)self->set_checked(id, gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)));
  }
  if (self->handler_) self->handler_(id);
}

Result<bool> MenuWidgets::is_checked(std::string_view id) const {
  auto it = checked_.find(id);
  if (it == checked_.end()) return Error{"no check item " + std::string(id)};
  return it->second;
}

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
