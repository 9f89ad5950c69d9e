#include "platform/gtk/gtk_platform.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/crash_reloads.hpp"
#include "platform/gtk/global_shortcuts.hpp"
#include "platform/gtk/memory.hpp"
#include "platform/gtk/menus.hpp"
#include "platform/gtk/png.hpp"
#include "platform/gtk/status_item.hpp"
#include "platform/gtk/x11_window.hpp"
#include "scripts/bridge_page.hpp"
#include "scripts/bridge_world.hpp"
#include "scripts/drag_region.hpp"

namespace kelvo::platform::gtk {
namespace {

constexpr const char* kBridgeWorld = "kelvo-bridge";
constexpr const char* kBridgeHandler = "kelvo";

Error not_found(std::string_view label) { return Error{"no window labelled " + std::string(label)}; }

std::string hex(const DataStoreId& id) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (auto byte : id) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

bool is_link(std::string_view arg, std::string_view scheme) {
  if (scheme.empty() || arg.size() <= scheme.size() || arg[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), arg.begin(),
                    [](char a, char b) { return g_ascii_tolower(a) == g_ascii_tolower(b); });
}

struct Posted {
  std::function<void()> work;
};

gboolean run_posted(gpointer data) {
  static_cast<Posted*>(data)->work();
  return G_SOURCE_REMOVE;
}

void post_to_loop(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new Posted{std::move(work)},
                  [](gpointer data) { delete static_cast<Posted*>(data); });
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace

bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

class GtkPlatform final : public Platform {
 public:
  GtkPlatform(int argc, char** argv) : argc_(argc), argv_(argv) {
    // Read at start: once an update is renamed over the executable, /proc/self/exe names the old file.
    std::error_code error;
    executable_ = std::filesystem::read_symlink("/proc/self/exe", error);
  }

  ~GtkPlatform() override {
    for (auto& [key, entry] : contexts_) g_object_unref(entry.context);
    if (app_) g_object_unref(app_);
  }

  // ------------------------------------------------------------ assembly

  Status add_navigation_plugin(std::string name, NavigationHook hook) override {
    if (name.empty() || !hook) return Error{"a navigation plugin needs a name and a hook"};
    navigation_hooks_.push_back(std::move(hook));
    return {};
  }
  void add_deep_links() override { deep_links_ = true; }
  void add_global_shortcuts(ShortcutHandler handler) override { shortcut_handler_ = std::move(handler); }

  void set_command_handler(CommandHandler handler) override { command_handler_ = std::move(handler); }
  void set_menu_handler(MenuHandler handler) override { menu_handler_ = std::move(handler); }
  void set_page_load_handler(PageLoadHandler handler) override { page_load_handler_ = std::move(handler); }
  void set_setup_hook(SetupHook hook) override { setup_hook_ = std::move(hook); }
  void set_window_event_handler(WindowEventHandler handler) override { window_handler_ = std::move(handler); }

  Status build(AppSettings settings) override {
    if (!settings.assets) return Error{"no provider for the local origin"};
    accelerated_ = has_gpu_render_node();
    if (!open_display(accelerated_)) return Error{"cannot open the display"};
    settings_ = std::move(settings);
    std::string id = settings_.identifier;
    bool valid_id = g_application_id_is_valid(id.c_str());
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE);
    // Without a session bus there is no other instance to find; run alone rather than fail.
    GDBusConnection* bus = valid_id ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (bus) {
      g_object_unref(bus);
    } else {
      flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    }
    app_ = gtk_application_new(valid_id ? id.c_str() : nullptr, flags);
    if (!app_) return Error{"cannot create the GTK application"};
    g_set_prgname(settings_.name.c_str());
    g_set_application_name(settings_.name.c_str());
    g_signal_connect(app_, "startup", G_CALLBACK(+[](GApplication* app, gpointer) { g_application_hold(app); }),
                     nullptr);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
    (void)set_default_icon(settings_.window_icons);  // the program's own images, compiled in
    if (shortcut_handler_) {
      // The desktop may show each shortcut to the user: named as the status item's menu names it.
      shortcuts_.start([this](const Shortcut& shortcut) {
        return status_item_.menu_text(shortcut).value_or(accelerator_text(shortcut));
      });
    }
    return {};
  }

  Result<int> run(RunEventHandler handler) override {
    run_handler_ = std::move(handler);
    int status = g_application_run(G_APPLICATION(app_), argc_, argv_);
    if (setup_error_) return *setup_error_;
    if (!ran_setup_) {
      // A second launch ends here once the running instance has taken its links (status 0);
      // otherwise the application could not register (GLib has said why).
      if (status != 0) return Error{"the application could not start"};
      return status;
    }
    return exit_code_.load();
  }

  // ------------------------------------------------------------ loop and process

  void post(std::function<void()> work) override { post_to_loop(std::move(work)); }
  void spawn(std::function<void()> work) override { std::thread(std::move(work)).detach(); }
  void exit(int code) override {
    exit_code_ = code;
    post_to_loop([this] { g_application_quit(G_APPLICATION(app_)); });
  }
  void restart() override {
    // The new process must find the application's bus name free, or it takes itself for a second launch
    // and ends: the name is given back (the reply comes once the bus has done it) and the connection closed.
    if (app_) {
      GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
      const char* id = g_application_get_application_id(G_APPLICATION(app_));
      if (bus && id) {
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", id),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
      }
    }
    char* args[] = {argv_[0], nullptr};
    if (!executable_.empty()) execv(executable_.c_str(), args);
    execv("/proc/self/exe", args);
    std::_Exit(1);
  }

  Result<std::filesystem::path> config_dir() override {
    const char* base = g_get_user_config_dir();
    if (!base || !*base || settings_.identifier.empty()) return Error{"no user configuration directory"};
    return std::filesystem::path(base) / settings_.identifier;
  }

  // ------------------------------------------------------------ windows

  Status create_window(const WindowSpec& spec) override {
    if (spec.label.empty()) return Error{"a window needs a label"};
    if (find(spec.label)) return Error{"a window labelled " + spec.label + " exists"};
    if (!context_for(spec.data_store)) return Error{"cannot create the data store"};
    WebKitWebView* related = nullptr;
    if (spec.shares_process_with) {
      Window* other = find(*spec.shares_process_with);
      if (!other) return not_found(*spec.shares_process_with);
      if (other->spec.data_store != spec.data_store) return Error{"a shared process needs the same data store"};
      if (!other->unloaded_uri) related = other->view;
    }

    auto entry = std::make_unique<Window>();
    entry->platform = this;
    entry->label = spec.label;
    entry->spec = spec;
    entry->last_local_page = local_url(spec.page);

    GtkWidget* window = gtk_application_window_new(app_);
    entry->window = window;
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(spec.inner_size.width),
                                static_cast<int>(spec.inner_size.height));
    // The menu bar, when there is one, goes above the page.
    entry->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), entry->box);
    gtk_widget_show(entry->box);
    if (app_menu_) install_menu_bar(*entry);
    attach_view(*entry, related);
    if (related) entry->joined = *spec.shares_process_with;
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), entry.get());
    g_signal_connect(window, "show", G_CALLBACK(on_show), entry.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), entry.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), entry.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), entry.get());

    Window& created = *entry;
    windows_.push_back(std::move(entry));
    webkit_web_view_load_uri(created.view, local_url(spec.page).c_str());
    if (spec.visible) gtk_window_present(GTK_WINDOW(window));
    return {};
  }

  bool window_exists(std::string_view label) override { return find(label) != nullptr; }

  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (auto& window : windows_) labels.push_back(window->label);
    return labels;
  }

  Status show(std::string_view label) override {
    return with_window(label, [](Window& w) {
      gtk_widget_show(w.window);
      load_ended_page(w);
    });
  }
  Status hide(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_hide(w.window); });
  }
  Status focus(std::string_view label) override {
    return with_window(label, [](Window& w) {
      gtk_window_present(GTK_WINDOW(w.window));
      load_ended_page(w);
    });
  }
  Status destroy(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_destroy(w.window); });
  }
  Status set_title(std::string_view label, std::string_view title) override {
    std::string text(title);
    return with_window(label, [&](Window& w) { gtk_window_set_title(GTK_WINDOW(w.window), text.c_str()); });
  }
  Status set_inner_size(std::string_view label, LogicalSize size) override {
    return with_window(label, [&](Window& w) {
      gtk_window_resize(GTK_WINDOW(w.window), static_cast<int>(size.width), static_cast<int>(size.height));
    });
  }
  Status set_position(std::string_view label, LogicalPosition position) override {
    return with_window(label, [&](Window& w) {
      gtk_window_move(GTK_WINDOW(w.window), static_cast<int>(position.x), static_cast<int>(position.y));
    });
  }
  Result<bool> is_focused(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(w->window)));
  }
  Result<bool> is_visible(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    return static_cast<bool>(gtk_widget_get_visible(w->window));
  }
  Result<LogicalSize> inner_size(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
    return LogicalSize{double(width), double(height)};
  }
  Result<LogicalSize> outer_size(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
    if (GdkWindow* frame = gtk_widget_get_window(w->window)) {
      GdkRectangle extents;
      gdk_window_get_frame_extents(frame, &extents);
      width = std::max(width, extents.width);
      height = std::max(height, extents.height);
    }
    return LogicalSize{double(width), double(height)};
  }
  Result<LogicalPosition> outer_position(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
    return LogicalPosition{double(x), double(y)};
  }
  Result<std::optional<Monitor>> current_monitor(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    GdkWindow* gdk_window = gtk_widget_get_window(w->window);
    if (!gdk_window) return std::optional<Monitor>{};
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(w->window), gdk_window);
    if (!monitor) return std::optional<Monitor>{};
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    return std::optional<Monitor>{Monitor{{double(area.x), double(area.y)},
                                          {double(area.width), double(area.height)},
                                          double(gdk_monitor_get_scale_factor(monitor)),
                                          {double(work.x), double(work.y)},
                                          {double(work.width), double(work.height)}}};
  }
  Result<std::string> page_url(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    if (w->unloaded_uri) return *w->unloaded_uri;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri) return Error{"the page has no address yet"};
    return std::string(uri);
  }
  Status evaluate(std::string_view label, std::string_view script) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    if (w->unloaded_uri) return Error{"the page of " + w->label + " is unloaded"};
    if (w->ended) return Error{"the page of " + w->label + " has ended"};
    webkit_web_view_evaluate_javascript(w->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
  }
  Status reload(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    if (w->unloaded_uri) return {};  // it loads when the window is shown
    if (w->ended) {
      load_ended_page(*w);
    } else {
      webkit_web_view_reload(w->view);
    }
    return {};
  }
  Status unload_page(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    if (w->unloaded_uri) return {};
    bool shared = !w->joined.empty() ||
                  std::ranges::any_of(windows_, [&](const auto& other) { return other->joined == w->label; });
    if (shared) return Error{"another window shares the process of " + w->label};
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri) return Error{"the page has no address yet"};
    w->unloaded_uri = uri;
    // The whole view goes, not only its web process: a view whose process is ended and started again keeps
    // the last page's backing store each time (~4 MB for 1280 × 800), and its data store's network process
    // ends once no page uses that store.
    detach_view(*w);
    release_unused_contexts();
    return {};
  }
  Status open_inspector(std::string_view label) override {
    Window* w = find(label);
    if (!w) return not_found(label);
    if (!w->view) return Error{"the page of " + w->label + " is unloaded"};
    webkit_web_inspector_show(webkit_web_view_get_inspector(w->view));
    return {};
  }
  Status start_dragging(std::string_view label) override {
    return with_window(label, [](Window& w) {
      // The press reached the page before this call: the move starts from where the pointer is now.
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w.window));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      int x = 0, y = 0;
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(GTK_WINDOW(w.window), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    });
  }
  Status toggle_maximize(std::string_view label) override {
    return with_window(label, [](Window& w) {
      if (gtk_window_is_maximized(GTK_WINDOW(w.window))) {
        gtk_window_unmaximize(GTK_WINDOW(w.window));
      } else {
        gtk_window_maximize(GTK_WINDOW(w.window));
      }
    });
  }

  // ------------------------------------------------------------ panels

  Status make_panel(std::string_view label) override {
    return with_window(label, [this](Window& w) {
      if (w.panel) return;
      w.panel = true;
      GtkWindow* window = GTK_WINDOW(w.window);
      remove_menu_bar(w);  // a quick-entry panel has no menu bar
      gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_decorated(window, FALSE);
      gtk_window_set_keep_above(window, TRUE);
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      gtk_window_stick(window);
      gtk_window_set_position(window, GTK_WIN_POS_CENTER);  // a quick-entry panel opens mid-screen
      // Window managers give no focus to a utility window when it maps; once mapped, it asks for it.
      g_signal_connect(w.window, "map-event", G_CALLBACK(on_panel_mapped), &w);
    });
  }
  Status show_panel(std::string_view label) override {
    Window* w = find(label);
    if (!w || !w->panel) return Error{"no panel labelled " + std::string(label)};
    gtk_window_present(GTK_WINDOW(w->window));  // takes the keyboard once mapped (on_panel_mapped)
    return {};
  }
  Status hide_panel(std::string_view label) override {
    Window* w = find(label);
    if (!w || !w->panel) return Error{"no panel labelled " + std::string(label)};
    gtk_widget_hide(w->window);
    return {};
  }

  // ------------------------------------------------------------ menus, status item, icon

  // Every window but the panels shows the menu bar; each has its own widgets, check marks are shared.
  Status set_app_menu(const Menu& menu, const AboutInfo& about) override {
    app_menu_ = menu;
    about_ = about;
    for (auto& window : windows_) {
      if (!window->panel) install_menu_bar(*window);
    }
    return {};
  }
  Result<bool> is_checked(std::string_view item_id) override { return menus_.is_checked(item_id); }
  Status set_checked(std::string_view item_id, bool checked) override { return menus_.set_checked(item_id, checked); }
  Status create_status_item(StatusItemSpec spec) override {
    return status_item_.create(std::move(spec), menus_, settings_.identifier);
  }
  Status set_app_icon(std::optional<std::vector<std::uint8_t>> png) override {
    if (!png) return set_default_icon(settings_.window_icons);
    return set_default_icon({*png});
  }

  // ------------------------------------------------------------ facilities

  void show_dialog(MessageDialog dialog, DialogAnswer answer) override {
    GtkMessageType type = dialog.kind == DialogKind::error     ? GTK_MESSAGE_ERROR
                          : dialog.kind == DialogKind::warning ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_INFO;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                            dialog.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());  // names the dialog in window lists
    if (dialog.cancel_label) gtk_dialog_add_button(GTK_DIALOG(box), dialog.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), dialog.confirm_label.value_or("OK").c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
    auto* held = new DialogAnswer(std::move(answer));
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
          auto* reply = static_cast<DialogAnswer*>(data);
          gtk_widget_destroy(GTK_WIDGET(self));
          if (*reply) (*reply)(response == GTK_RESPONSE_ACCEPT);
          *reply = nullptr;  // answered once, even if another response follows
        }),
        held, +[](gpointer data, GClosure*) { delete static_cast<DialogAnswer*>(data); }, GConnectFlags{});
    gtk_widget_show(box);
  }

  Status write_clipboard(std::string_view text) override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return Error{"no clipboard"};
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
  }
  Status register_shortcut(const Shortcut& shortcut) override { return shortcuts_.grab(shortcut); }
  Status unregister_shortcut(const Shortcut& shortcut) override { return shortcuts_.ungrab(shortcut); }

  Result<std::vector<std::string>> launch_links() override {
    if (!deep_links_) return Error{"deep links are not registered"};
    return launch_links_;
  }
  void listen_links(LinkHandler handler) override { link_handler_ = std::move(handler); }

  std::vector<std::filesystem::path> take_dropped_files(std::string_view label) override {
    Window* w = find(label);
    if (!w) return {};
    auto files = std::move(w->dropped);
    w->dropped.clear();
    if (g_get_monotonic_time() - w->dropped_at > kDroppedFilesLife) return {};
    return files;
  }

  Status open_url(std::string_view url) override {
    GError* error = nullptr;
    std::string text(url);
    if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
      Error failure{error ? error->message : "cannot open " + text};
      g_clear_error(&error);
      return failure;
    }
    return {};
  }

 private:
  struct Window {
    GtkPlatform* platform = nullptr;
    std::string label;
    WindowSpec spec;  // what the page's view is made from, again when the window is shown after an unload
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;  // none while the page is unloaded
    WebKitUserContentManager* content = nullptr;
    GtkWidget* box = nullptr;
    GtkWidget* menu_bar = nullptr;
    GtkAccelGroup* accelerators = nullptr;
    std::string joined;  // the window whose web process this page joined, if any
    std::optional<std::string> unloaded_uri;  // set while the page is unloaded: where it loads again
    bool panel = false;
    std::string last_local_page;  // where a refused top-frame page returns, and a crashed one reloads
    CrashReloads crash_reloads;
    bool ended = false;  // its web process ended and, crashing too often, the page was left so
    bool tooltip_stale = false;  // the screen changed under a pointer that has not moved since
    int width = 0, height = 0, x = 0, y = 0;
    // The files another program's drag offers, and the drag offering them; at the drop they become the
    // files the page may take once.
    std::vector<std::filesystem::path> offered;
    std::shared_ptr<GdkDragContext> offered_by;
    std::vector<std::filesystem::path> dropped;
    gint64 dropped_at = 0;
  };
  static constexpr gint64 kDroppedFilesLife = 10 * G_USEC_PER_SEC;

  void remove_menu_bar(Window& w) {
    if (w.menu_bar) gtk_widget_destroy(w.menu_bar);
    w.menu_bar = nullptr;
    if (w.accelerators) {
      gtk_window_remove_accel_group(GTK_WINDOW(w.window), w.accelerators);
      g_object_unref(w.accelerators);
      w.accelerators = nullptr;
    }
  }

  void install_menu_bar(Window& w) {
    remove_menu_bar(w);
    w.accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(w.window), w.accelerators);
    w.menu_bar = menus_.build_bar(*app_menu_, about_, GTK_WINDOW(w.window), w.accelerators);
    gtk_box_pack_start(GTK_BOX(w.box), w.menu_bar, FALSE, FALSE, 0);
  }

  // The page sees every key first. WebKit sends back the keys the page left alone (not handled, default
  // not prevented), and only those reach the menu's accelerators: Control+K both opens and closes the
  // page's palette, while Control+T runs the menu's "Tâches" in a page that ignores it.
  static gboolean on_key_press(GtkWidget* window, GdkEventKey* event, gpointer data) {
    // A page that ended would swallow every key: the menu's keys, its reload among them, still work.
    if (static_cast<Window*>(data)->ended) return gtk_window_activate_key(GTK_WINDOW(window), event);
    if (gtk_window_propagate_key_event(GTK_WINDOW(window), event)) return TRUE;
    gtk_window_activate_key(GTK_WINDOW(window), event);
    return TRUE;  // the default handler would hand the key to the page a second time
  }

  Window* find(std::string_view label) {
    for (auto& window : windows_) {
      if (window->label == label) return window.get();
    }
    return nullptr;
  }

  template <class F>
  Status with_window(std::string_view label, F&& operation) {
    Window* w = find(label);
    if (!w) return not_found(label);
    operation(*w);
    return {};
  }

  // Decoded before anything changes: a PNG that does not decode leaves the current icon.
  // Every window's icon, the open ones included. A single picture above 256 pixels also goes as smaller
  // copies: X11 drops an icon property above 256K values, which would leave the window with no icon.
  Status set_default_icon(const std::vector<std::vector<std::uint8_t>>& pngs) {
    GList* pixbufs = nullptr;
    bool decoded = true;
    for (const auto& png : pngs) {
      GdkPixbuf* pixbuf = decode_png(png);
      decoded = pixbuf != nullptr;
      if (!decoded) break;
      pixbufs = g_list_append(pixbufs, pixbuf);
    }
    if (decoded && pixbufs && !pixbufs->next && gdk_pixbuf_get_width(GDK_PIXBUF(pixbufs->data)) > 256) {
      GdkPixbuf* picture = GDK_PIXBUF(pixbufs->data);
      GList* sizes = nullptr;
      for (int side : {256, 128, 64, 48, 32, 16}) {
        sizes = g_list_append(sizes, gdk_pixbuf_scale_simple(picture, side, side, GDK_INTERP_BILINEAR));
      }
      g_list_free_full(pixbufs, g_object_unref);
      pixbufs = sizes;
    }
    if (decoded) {
      gtk_window_set_default_icon_list(pixbufs);
      for (auto& window : windows_) gtk_window_set_icon_list(GTK_WINDOW(window->window), pixbufs);
    }
    g_list_free_full(pixbufs, g_object_unref);
    if (!decoded) return Error{"the icon is not a PNG image"};
    return {};
  }

  static void add_script(WebKitUserContentManager* content, std::string_view source, const char* world) {
    std::string text(source);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // The page's view, packed under the window's menu bar: the bridge and the window's scripts, its settings
  // and its signals. A related view joins that view's web process.
  void attach_view(Window& w, WebKitWebView* related) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    add_script(content, scripts::bridge_page, nullptr);
    add_script(content, scripts::bridge_world, kBridgeWorld);
    add_script(content, scripts::drag_region, nullptr);
    if (w.spec.init_script) add_script(content, *w.spec.init_script, nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
    g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(on_bridge_message), &w);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(
        settings, accelerated_ ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, w.spec.navigation_gestures);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, TRUE);  // the microphone: see on_permission_request

    // A related view takes its context from the view it joins; it keeps its own content manager, so that
    // its bridge names its own window.
    auto* view = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                        "user-content-manager", content, "settings", settings, nullptr)
                                         : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(w.spec.data_store),
                                                        "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    w.view = view;
    w.content = content;
    gtk_box_pack_end(GTK_BOX(w.box), GTK_WIDGET(view), TRUE, TRUE, 0);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &w);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
    g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), &w);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), &w);
    g_signal_connect(view, "query-tooltip", G_CALLBACK(on_query_tooltip), &w);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_pointer_moved), &w);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &w);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &w);
    gtk_widget_show(GTK_WIDGET(view));
  }

  // The view and all it holds go; the window stays, empty until a view is attached again.
  static void detach_view(Window& w) {
    g_signal_handlers_disconnect_by_data(w.view, &w);
    g_signal_handlers_disconnect_by_data(w.content, &w);
    gtk_widget_destroy(GTK_WIDGET(w.view));  // the box held the only reference
    w.view = nullptr;
    w.content = nullptr;
    w.ended = false;
    w.offered.clear();
    w.offered_by.reset();
    w.dropped.clear();
  }

  // One web context per data store: each keeps its cookies, storage and caches in folders of its own.
  WebKitWebContext* context_for(const std::optional<DataStoreId>& store) {
    std::string key = store_key(store);
    if (auto it = contexts_.find(key); it != contexts_.end()) return it->second.context;
    std::string app_dir = settings_.identifier.empty() ? settings_.name : settings_.identifier;
    auto data = std::filesystem::path(g_get_user_data_dir()) / app_dir / "webkit" / key;
    auto cache = std::filesystem::path(g_get_user_cache_dir()) / app_dir / "webkit" / key;
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    if (!manager) return nullptr;
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    std::string scheme(kLocalScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_local_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    auto& entry = contexts_.emplace(key, Context{context, 0}).first->second;
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &entry);
    return context;
  }

  static std::string store_key(const std::optional<DataStoreId>& store) { return store ? hex(*store) : "default"; }

  // A context no page and no download uses is let go, and with it its network process (~13 MB): a window
  // shown again makes another on the same folders.
  void release_unused_contexts() {
    for (auto it = contexts_.begin(); it != contexts_.end();) {
      bool used = it->second.downloads > 0 || std::ranges::any_of(windows_, [&](const auto& w) {
                    return w->view && store_key(w->spec.data_store) == it->first;
                  });
      if (used) {
        ++it;
        continue;
      }
      g_signal_handlers_disconnect_by_data(it->second.context, &it->second);
      g_object_unref(it->second.context);
      it = contexts_.erase(it);
    }
  }

  // ------------------------------------------------------------ signal handlers

  // A page's download goes to the user's download folder under a name no file there has yet. Its context
  // (and network process) stays until it ends, even when its page was unloaded meanwhile.
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* context = static_cast<Context*>(data);
    ++context->downloads;
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer counted) {
      --static_cast<Context*>(counted)->downloads;
    }), context);
  }

  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
    const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::filesystem::path folder = special ? special : g_get_home_dir();
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    auto destination = download_destination(folder, suggested ? suggested : "", [](const std::filesystem::path& path) {
      std::error_code error;
      // A name that cannot be checked counts as taken.
      return std::filesystem::exists(path, error) || error;
    });
    if (!destination) {
      g_warning("download not saved: %s", destination.error().message.c_str());
      webkit_download_cancel(download);
      return TRUE;
    }
    // Should the name be taken meanwhile, the download fails rather than overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    gchar* uri = g_filename_to_uri(destination->c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> links;
    for (int i = 1; i < argc; ++i) {
      if (is_link(argv[i], self->settings_.link_scheme)) links.emplace_back(argv[i]);
    }
    g_strfreev(argv);
    if (!g_application_command_line_get_is_remote(command_line)) {
      self->launch_links_ = std::move(links);
      self->start();
    } else if (!links.empty()) {
      if (self->link_handler_) self->link_handler_(links);
    } else if (self->run_handler_) {
      self->run_handler_(RunEvent::reopen);
    }
    return 0;
  }

  void start() {
    if (ran_setup_) return;
    ran_setup_ = true;
    if (setup_hook_) {
      Status status = setup_hook_();
      if (!status) {
        setup_error_ = status.error();
        g_application_quit(G_APPLICATION(app_));
        return;
      }
    }
    if (run_handler_) run_handler_(RunEvent::ready);
  }

  static void on_local_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<Asset> asset;
    if (uri && is_local_url(uri)) asset = self->settings_.assets(webkit_uri_scheme_request_get_path(request));
    if (!asset) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : "");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    gsize size = asset->bytes.size();
    // The stream reads the decoded file where it is: no second copy of it in memory.
    auto* owned = new std::vector<std::uint8_t>(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), size, +[](gpointer file) { delete static_cast<std::vector<std::uint8_t>*>(file); }, owned);
    trim_heap_when_quiet(self->settings_.assets_quiet);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    // fetch() only sees the header, not the response's content type (WebAssembly streaming needs it).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* w = static_cast<Window*>(data);
    GtkPlatform* self = w->platform;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri || !is_local_url(uri) || !jsc_value_is_string(value)) {
      webkit_script_message_reply_return_error_message(reply, "refused");
      return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    CommandCall call{w->label, {}, {}};
    bool well_formed = parse_request(text, call);
    g_free(text);
    if (!well_formed) {
      webkit_script_message_reply_return_error_message(reply, "malformed request");
      return TRUE;
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Responder responder = [reply, context, answered](CommandReply answer) {
      if (answered->exchange(true)) return;
      auto deliver = [reply, context, answer = std::move(answer)] {
        if (answer.result_json) {
          JSCValue* result = jsc_value_new_string(context, answer.result_json->c_str());
          webkit_script_message_reply_return_value(reply, result);
          g_object_unref(result);
        } else {
          webkit_script_message_reply_return_error_message(reply, answer.error.value_or("failed").c_str());
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      };
      if (on_main_thread()) {
        deliver();
      } else {
        post_to_loop(std::move(deliver));
      }
    };
    bool handled = self->command_handler_ && self->command_handler_(call, responder);
    if (!handled) responder(CommandReply::failure("Command " + call.command + " not found"));
    return TRUE;
  }

  // The relay sends {"command": string, "args": string}; both are read with JSC itself.
  static bool parse_request(const char* text, CommandCall& call) {
    JSCContext* context = jsc_context_new();
    JSCValue* parsed = jsc_value_new_from_json(context, text);
    bool ok = false;
    if (parsed && jsc_value_is_object(parsed)) {
      JSCValue* command = jsc_value_object_get_property(parsed, "command");
      JSCValue* args = jsc_value_object_get_property(parsed, "args");
      if (jsc_value_is_string(command) && jsc_value_is_string(args)) {
        gchar* name = jsc_value_to_string(command);
        gchar* json = jsc_value_to_string(args);
        call.command = name;
        call.args_json = json;
        g_free(name);
        g_free(json);
        ok = true;
      }
      g_object_unref(command);
      g_object_unref(args);
    }
    if (parsed) g_object_unref(parsed);
    g_object_unref(context);
    return ok;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) w->platform->guard_committed_page(*w);
    auto& handler = w->platform->page_load_handler_;
    if (!handler) return;
    std::string label = w->label;
    if (event == WEBKIT_LOAD_STARTED) handler(label, PageLoad::started);
    if (event == WEBKIT_LOAD_FINISHED) handler(label, PageLoad::finished);
  }

  bool navigation_allowed(Window& w, const Navigation& navigation) {
    std::string label = w.label;
    return std::all_of(navigation_hooks_.begin(), navigation_hooks_.end(),
                       [&](const NavigationHook& hook) { return hook(label, navigation); });
  }

  // Navigations are asked about before they load, for any frame; the top frame's page is asked about
  // again when it answers (a blob: or data: page), before it replaces the window's content.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* w = static_cast<Window*>(data);
    Navigation navigation;
    std::string uri;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      uri = text ? text : "";
      navigation.user_gesture = webkit_navigation_action_is_user_gesture(action);
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* text = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      uri = text ? text : "";
      navigation.top_frame = true;
    } else {
      return FALSE;
    }
    navigation.url = uri;
    if (w->platform->navigation_allowed(*w, navigation)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // about:blank and about:srcdoc replace the top frame's page without an answer to ask about: once there,
  // a refused page is left for the window's last page of the local origin.
  void guard_committed_page(Window& w) {
    const char* uri = webkit_web_view_get_uri(w.view);
    std::string address = uri ? uri : "";
    if (is_local_url(address) || navigation_allowed(w, Navigation{address, true, false})) return;
    webkit_web_view_load_uri(w.view, w.last_local_page.c_str());
  }

  // The microphone alone, and only for the local origin's pages; every other request is refused, as
  // WebKit does unasked. A frame of the page reaches this only when the page delegates the microphone to
  // it (allow="microphone"): the engine's permission policy keeps other frames out.
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    const char* uri = webkit_web_view_get_uri(view);
    bool microphone = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      microphone = webkit_user_media_permission_is_for_audio_device(media) &&
                   !webkit_user_media_permission_is_for_video_device(media) &&
                   !webkit_user_media_permission_is_for_display_device(media);
    }
    if (microphone && uri && is_local_url(uri)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }

  // Routes change the fragment without a load: the address is followed as it changes.
  // The engine asks for every form of a drag's data while it passes over the page; its list of URIs is
  // kept with the drag it came from, so that a later drag offering none cannot hand these at its drop.
  static void on_drag_data_received(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData* data, guint,
                                    guint, gpointer window) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    auto* w = static_cast<Window*>(window);
    w->offered.clear();
    for (gchar** uri = uris; *uri; ++uri) {
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        w->offered.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
    w->offered_by = std::shared_ptr<GdkDragContext>(GDK_DRAG_CONTEXT(g_object_ref(context)), g_object_unref);
  }

  // Runs before the engine's own drop; FALSE lets the engine deliver the drop to the page.
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, int, int, guint, gpointer window) {
    auto* w = static_cast<Window*>(window);
    w->dropped.clear();
    if (w->offered_by.get() == context) w->dropped = std::move(w->offered);
    w->offered.clear();
    w->offered_by.reset();
    w->dropped_at = g_get_monotonic_time();
    return FALSE;
  }

  static void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_local_url(uri)) static_cast<Window*>(data)->last_local_page = uri;
    hide_tooltip(*static_cast<Window*>(data));
  }

  static void on_title_changed(WebKitWebView*, GParamSpec*, gpointer data) { hide_tooltip(*static_cast<Window*>(data)); }

  // The engine changes a tooltip only when the pointer moves: a new screen (its address or title changed)
  // under a still pointer would keep the tooltip of an element that is gone, in the middle of the screen.
  // The page's tooltips are held back until the pointer moves, when the engine knows what is under it.
  static void hide_tooltip(Window& w) {
    w.tooltip_stale = true;
    gtk_widget_trigger_tooltip_query(GTK_WIDGET(w.view));
  }

  static gboolean on_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer data) {
    if (!static_cast<Window*>(data)->tooltip_stale) return FALSE;  // the engine answers
    g_signal_stop_emission_by_name(view, "query-tooltip");
    return FALSE;
  }

  static gboolean on_pointer_moved(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Window*>(data)->tooltip_stale = false;
    return FALSE;
  }

  // A page whose web process crashed (or was ended for its memory) would stay frozen on its last picture:
  // it loads again at its last address, which holds the route. Our own unloading is no crash.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || w->unloaded_uri) return;
    const char* cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
    const char* current = webkit_web_view_get_uri(view);
    std::string address = !w->last_local_page.empty() ? w->last_local_page : current ? current : "";
    if (address.empty() || !w->crash_reloads.allow(CrashReloads::Clock::now())) {
      std::fprintf(stderr, "kelvo: the page of %s %s again; left as it is\n", w->label.c_str(), cause);
      w->ended = true;
      std::string label = w->label;  // the handler may destroy the window
      if (auto& handler = w->platform->page_load_handler_) handler(label, PageLoad::ended);
      return;
    }
    std::fprintf(stderr, "kelvo: the page of %s %s; loading it again\n", w->label.c_str(), cause);
    webkit_web_view_load_uri(view, address.c_str());
  }

  WindowEventReply window_event(Window& w, WindowEventKind kind) {
    if (!window_handler_) return WindowEventReply::proceed;
    std::string label = w.label;  // the handler may destroy the window
    return window_handler_(label, WindowEvent{kind});
  }

  // A page left ended after repeated crashes loads again when the person asks for its window or its page:
  // the cap is on reloads nobody asked for.
  static void load_ended_page(Window& w) {
    if (!w.ended) return;
    w.ended = false;
    webkit_web_view_load_uri(w.view, w.last_local_page.c_str());
  }

  static void on_show(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (!w->unloaded_uri) return;
    std::string uri = *std::exchange(w->unloaded_uri, std::nullopt);
    w->platform->attach_view(*w, nullptr);
    gtk_widget_grab_focus(GTK_WIDGET(w->view));
    webkit_web_view_load_uri(w->view, uri.c_str());
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    return w->platform->window_event(*w, WindowEventKind::close_requested) == WindowEventReply::prevent;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    GtkPlatform* self = w->platform;
    std::string label = w->label;
    g_signal_handlers_disconnect_by_data(w->window, w);
    if (w->view) {
      g_signal_handlers_disconnect_by_data(w->view, w);
      g_signal_handlers_disconnect_by_data(w->content, w);
    }
    if (w->accelerators) g_object_unref(w->accelerators);
    auto& list = self->windows_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& entry) { return entry.get() == w; });
    std::unique_ptr<Window> gone;
    if (it != list.end()) {
      gone = std::move(*it);
      list.erase(it);
    }
    // Once the window's view is gone too, its data store may be unused.
    post_to_loop([self] { self->release_unused_contexts(); });
    if (self->window_handler_) self->window_handler_(label, WindowEvent{WindowEventKind::destroyed});
  }

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    w->platform->window_event(*w, WindowEventKind::focused);
    return FALSE;
  }

  // Shown from a global shortcut or the status item, the panel takes the keyboard from whichever
  // application has it, and gives it to the page.
  static gboolean on_panel_mapped(GtkWidget* window, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    gtk_window_present_with_time(GTK_WINDOW(window), x11_server_time(window));
    gtk_widget_grab_focus(GTK_WIDGET(w->view));
    return FALSE;
  }

  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // A global shortcut's key grab is no focus loss: the shortcut itself decides whether the panel hides.
    if (x11_keeps_input_focus(w->window)) return FALSE;
    if (w->panel) gtk_widget_hide(w->window);
    w->platform->window_event(*w, WindowEventKind::unfocused);
    return FALSE;
  }

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    bool resized = event->width != w->width || event->height != w->height;
    bool moved = event->x != w->x || event->y != w->y;
    w->width = event->width;
    w->height = event->height;
    w->x = event->x;
    w->y = event->y;
    GtkPlatform* self = w->platform;
    std::string label = w->label;
    if (resized) self->window_event(*w, WindowEventKind::resized);
    if (moved && self->find(label)) self->window_event(*w, WindowEventKind::moved);
    return FALSE;
  }

  int argc_;
  char** argv_;
  std::filesystem::path executable_;
  AppSettings settings_;
  GtkApplication* app_ = nullptr;
  bool accelerated_ = false;
  bool deep_links_ = false;
  bool ran_setup_ = false;
  std::optional<Error> setup_error_;
  std::atomic<int> exit_code_{0};
  std::vector<std::string> launch_links_;

  std::vector<NavigationHook> navigation_hooks_;
  ShortcutHandler shortcut_handler_;
  CommandHandler command_handler_;
  MenuHandler menu_handler_;
  PageLoadHandler page_load_handler_;
  SetupHook setup_hook_;
  WindowEventHandler window_handler_;
  RunEventHandler run_handler_;
  LinkHandler link_handler_;

  std::optional<Menu> app_menu_;
  AboutInfo about_;
  struct Context {
    WebKitWebContext* context = nullptr;
    int downloads = 0;  // under way
  };
  std::map<std::string, Context> contexts_;  // by data store; a node keeps its place while others come and go
  std::vector<std::unique_ptr<Window>> windows_;
  MenuWidgets menus_{menu_handler_};
  GlobalShortcuts shortcuts_{shortcut_handler_};
  StatusItem status_item_;  // after the menus it shows
};

std::unique_ptr<Platform> make_platform(int argc, char** argv) { return std::make_unique<GtkPlatform>(argc, argv); }

}  // namespace kelvo::platform::gtk
