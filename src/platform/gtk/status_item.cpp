/*
 * Shows one status item, as an indicator or as a tray icon, and brings clicks on either to the
 * shell's handler. create() builds the menu, tries the indicator and falls back to the tray. For
 * the indicator, a message filter on the bus's worker thread picks out the host's activations and
 * hands them to the main loop as clicks; for the tray, GTK's button events come straight to
 * on_button(). The filter, the queued clicks and the object share one copy of the handler, which
 * the destructor empties.
 */
#include "platform/gtk/status_item.hpp"

#include <gdk/gdkx.h>
#undef Status  // Xlib's macro; the seam's Status is meant below

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/gtk/png.hpp"
#include "platform/gtk/session_bus.hpp"

// GtkStatusIcon is the toolkit's one XEmbed tray icon, deprecated but still the only one under X11.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace kelvo::platform::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kIndicatorPathPrefix = "/org/ayatana/NotificationItem/";
// The Ayatana indicator answers neither the host's activation nor, without a target menu entry, its
// secondary activation: these calls are answered here, before the indicator sees them.
constexpr std::array kActivations = {"Activate", "SecondaryActivate", "XAyatanaSecondaryActivate"};

// Accepts only direct children of the prefix: with "app" after it the path passes, with "app/Menu"
// it does not. path and member are checked for null before the string functions; g_strcmp0 copes
// with a missing interface.
bool is_item_activation(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return false;
  const char* path = g_dbus_message_get_path(message);
  const char* member = g_dbus_message_get_member(message);
  if (!path || !member || g_strcmp0(g_dbus_message_get_interface(message), kItemInterface) != 0) return false;
  if (!g_str_has_prefix(path, kIndicatorPathPrefix) || std::strchr(path + std::strlen(kIndicatorPathPrefix), '/')) {
    return false;  // the menu's own object lies below the item's
  }
  return std::ranges::any_of(kActivations, [&](const char* name) { return std::strcmp(member, name) == 0; });
}

// The icon as a file the host can read: status-notifier hosts load icons by name or path, not by content.
std::optional<std::string> write_icon_file(const std::string& identifier, const std::vector<std::uint8_t>& png) {
  std::error_code error;
  auto folder = std::filesystem::path(g_get_user_runtime_dir()) / identifier;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  auto file = folder / "status-item.png";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closed before the check, because buffered bytes may fail only when they are flushed.
  out.close();
  if (!out) return std::nullopt;
  return file.string();
}

}  // namespace

StatusItem::~StatusItem() {
  // Clicks still queued for the main loop hold the same handler; emptied, it makes them do
  // nothing.
  if (on_click_) *on_click_ = nullptr;
  if (filter_) g_dbus_connection_remove_filter(bus_, filter_);
  if (bus_) g_object_unref(bus_);
  if (indicator_) g_object_unref(indicator_);
  if (icon_) g_object_unref(icon_);
  if (menu_) gtk_widget_destroy(menu_);
}

Status StatusItem::create(StatusItemSpec spec, MenuWidgets& menus, const std::string& identifier) {
  if (created_) return Error{"the status item exists already"};
  // Decoded before anything is kept, so a bad icon leaves the object as it was and create() can be
  // called again. Only the tray uses the picture; the indicator gets the bytes as a file.
  GdkPixbuf* pixbuf = decode_png(spec.icon_png);
  if (!pixbuf) return Error{"the status-item icon is not a PNG image"};
  created_ = true;
  spec_ = std::move(spec);
  on_click_ = std::make_shared<ClickHandler>(spec_.on_click);
  menu_ = menus.build(spec_.menu);
  // build() returns a floating reference; sinking it makes the menu this object's own, whichever
  // form shows it.
  g_object_ref_sink(menu_);
  if (!show_as_indicator(identifier)) {
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
      show_in_tray(pixbuf);
    } else {
      report_missing_entry_point("no status item: the session has no StatusNotifierItem watcher and no X11 display");
    }
  }
  g_object_unref(pixbuf);
  return {};
}

bool StatusItem::show_as_indicator(const std::string& identifier) {
  bus_ = session_bus();
  // Only a running watcher counts, not one the bus could start. Both early returns come before the
  // indicator exists, so create() can go on to the tray; bus_ stays held until the destructor.
  if (!name_offered(bus_, kWatcherName, false)) return false;
  auto icon_file = write_icon_file(identifier, spec_.icon_png);
  if (!icon_file) return false;
  indicator_ = app_indicator_new(identifier.c_str(), icon_file->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator_, spec_.tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  // The filter runs on the bus's worker thread and may outlive this object by a moment: it holds its own
  // share of the click handler, released by the bus once the filter is gone.
  filter_ = g_dbus_connection_add_filter(bus_, on_bus_message, new std::shared_ptr<ClickHandler>(on_click_),
                                         +[](gpointer data) { delete static_cast<std::shared_ptr<ClickHandler>*>(data); });
  return true;
}

void StatusItem::show_in_tray(GdkPixbuf* pixbuf) {
  icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
  gtk_status_icon_set_tooltip_text(icon_, spec_.tooltip.c_str());
  gtk_status_icon_set_title(icon_, spec_.tooltip.c_str());
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
}

// Searches depth first, an item before its submenu, and compares parsed keys and modifiers instead
// of text. The lambda gets itself as an argument, as it has no name to recurse by.
std::optional<std::string> StatusItem::menu_text(const Shortcut& shortcut) const {
  guint key = 0, item_key = 0;
  GdkModifierType modifiers{}, item_modifiers{};
  if (!parse_accelerator(accelerator_text(shortcut), key, modifiers)) return std::nullopt;
  auto find = [&](auto& self, const Menu& menu) -> std::optional<std::string> {
    for (const MenuItem& item : menu) {
      if (item.accelerator && parse_accelerator(*item.accelerator, item_key, item_modifiers) && item_key == key &&
          item_modifiers == modifiers) {
        return item.text;
      }
      if (auto found = self(self, item.items)) return found;
    }
    return std::nullopt;
  };
  return find(find, spec_.menu);
}

// Returning the message lets it go on to the indicator. Returning null swallows it, so the filter
// must then release it and answer the caller itself, unless the caller expects no reply.
GDBusMessage* StatusItem::on_bus_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer data) {
  if (!incoming || !is_item_activation(message)) return message;
  if (!(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
    GDBusMessage* reply = g_dbus_message_new_method_reply(message);
    g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
  }
  g_object_unref(message);
  // A share of its own for the trip to the main loop, since the one in data goes with the filter.
  auto* click = new std::shared_ptr<ClickHandler>(*static_cast<std::shared_ptr<ClickHandler>*>(data));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) {
        const ClickHandler& on_click = **static_cast<std::shared_ptr<ClickHandler>*>(data);
        if (on_click) on_click(StatusClick{MouseButton::left, ButtonState::down});
        if (on_click) on_click(StatusClick{MouseButton::left, ButtonState::up});
        return G_SOURCE_REMOVE;
      },
      click, +[](gpointer data) { delete static_cast<std::shared_ptr<ClickHandler>*>(data); });
  return nullptr;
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
  // GDK sends these in addition to the plain presses, so skipping them loses no click.
  if (!pressed && !released) return TRUE;  // double and triple clicks
  bool shows_menu = *button == MouseButton::right || (*button == MouseButton::left && self->spec_.menu_on_left_click);
  // The menu opens on the press alone; the handler hears both press and release even then.
  if (pressed && shows_menu) self->popup(event->button, event->time);
  if (self->spec_.on_click) self->spec_.on_click(StatusClick{*button, pressed ? ButtonState::down : ButtonState::up});
  return TRUE;
}

void StatusItem::popup(guint button, guint32 time) {
  // The positioning function takes icon_ as its data and places the menu by it; button and time
  // come from the press that opens it.
  gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button, time);
}

}  // namespace kelvo::platform::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
