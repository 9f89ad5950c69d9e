#include "platform/gtk/status_item.hpp"

// GtkStatusIcon is the toolkit's one XEmbed tray icon, deprecated but working under X11; the indicator
// alternative does not deliver left clicks to the application.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace kelvo::platform::gtk {

StatusItem::~StatusItem() {
  if (icon_) g_object_unref(icon_);
  if (menu_) gtk_widget_destroy(menu_);
}

Status StatusItem::create(StatusItemSpec spec, MenuWidgets& menus) {
  if (icon_) return Error{"the status item exists already"};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  bool decoded = loader && gdk_pixbuf_loader_write(loader, spec.icon_png.data(), spec.icon_png.size(), nullptr) &&
                 gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    if (loader) g_object_unref(loader);
    return Error{"the status-item icon is not a PNG image"};
  }
  spec_ = std::move(spec);
  icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
  g_object_unref(loader);
  gtk_status_icon_set_tooltip_text(icon_, spec_.tooltip.c_str());
  gtk_status_icon_set_title(icon_, spec_.tooltip.c_str());
  menu_ = menus.build(spec_.menu);
  g_object_ref_sink(menu_);
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
  return {};
}

gboolean StatusItem::on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusItem*>(data);
  std::optional<MouseButton> button;
  if (event->button == GDK_BUTTON_PRIMARY) button = MouseButton::left;
  if (event->button == GDK_BUTTON_SECONDARY) button = MouseButton::right;
  if (event->button == GDK_BUTTON_MIDDLE) button = MouseButton::middle;
  if (!button) return TRUE;
  bool pressed = event->type == GDK_BUTTON_PRESS;
  bool released = event->type == GDK_BUTTON_RELEASE;
  if (!pressed && !released) return TRUE;  // double and triple clicks
  bool shows_menu = *button == MouseButton::right || (*button == MouseButton::left && self->spec_.menu_on_left_click);
  if (pressed && shows_menu) self->popup(event->button, event->time);
  if (self->spec_.on_click) self->spec_.on_click(StatusClick{*button, pressed ? ButtonState::down : ButtonState::up});
  return TRUE;
}

void StatusItem::popup(guint button, guint32 time) {
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button, time);
}

}  // namespace kelvo::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
