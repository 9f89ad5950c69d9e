#pragma once
// The desktop seam: everything the shell asks of the desktop. The shell's logic includes this header and
// never a toolkit header; src/platform/gtk implements it, tests/shell/support records it.
//
// Threads: every method is called on the main thread unless it says otherwise. post() is the one way
// work from another thread reaches windows. Window operations (show, focus, evaluate, ...) return a
// Status that callers usually drop: the seam reports, the shell decides what a failure means.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace kelvo::platform {

// The private local origin that serves the embedded web client, answered in-process.
inline constexpr std::string_view kLocalScheme = "kelvo-app";
inline constexpr std::string_view kLocalHost = "localhost";
// "kelvo-app://localhost/" followed by a page ("index.html", "index.html#call").
std::string local_url(std::string_view page);
// True when the URL is on the local origin (scheme and host compared exactly after lower-casing the scheme).
bool is_local_url(std::string_view url);

// Where a page's download is saved in the download folder: the page's suggested name reduced to a plain
// file name ("../x" cannot leave the folder), numbered "name (2).ext" when that file exists; an error when
// no free name is found. exists() is asked about candidates in order.
Result<std::filesystem::path> download_destination(const std::filesystem::path& folder, std::string_view suggested,
                                                   const std::function<bool(const std::filesystem::path&)>& exists);

// ---------------------------------------------------------------- application settings

struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};
// Answers a request path of the local origin ("/", "/assets/x.js", "/call"); nullopt: not found.
// Called on the main thread for every request; must not block on the event loop.
using AssetProvider = std::function<std::optional<Asset>(std::string_view request_path)>;

struct AppSettings {
  std::string name;        // product name: window class, status-item tooltip
  std::string identifier;  // reverse-domain id: single-instance name, per-user directories
  std::string version;
  std::string link_scheme;  // links of this scheme reach the running application
  AssetProvider assets;
  // Called on the main thread once pages have asked for no local file for a while: what serving them
  // holds can go.
  std::function<void()> assets_quiet;
  // The program's icon, every window's unless set_app_icon() changes it: PNG images of several sizes.
  std::vector<std::vector<std::uint8_t>> window_icons;
};

// ---------------------------------------------------------------- windows

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct Monitor {
  LogicalPosition position;
  LogicalSize size;
  double scale_factor = 1;
  // The part of the monitor windows may use: without the desktop's panels and docks.
  LogicalPosition work_position;
  LogicalSize work_size;
};

// Identifies a persistent website data store of its own (cookies, storage, caches); 16 bytes.
using DataStoreId = std::array<std::uint8_t, 16>;

enum class TitleBar { visible, overlay };  // overlay: transparent, drawn over the page, title text hidden

struct WindowSpec {
  std::string label;
  std::string page = "index.html";  // page of the local origin, optionally with a fragment
  std::string title;
  LogicalSize inner_size{800, 600};
  bool visible = true;  // a visible window is also focused when created
  // The browser switches of the configuration's declared window. They are another engine's: WebKitGTK
  // takes no command line for its web processes, so the GTK platform has nothing to hand them to.
  std::vector<std::string> browser_args;
  std::optional<DataStoreId> data_store;  // nullopt: the default persistent store
  // The label of a window on the same data store whose web process this page joins instead of starting
  // its own (it starts one when that window's page is unloaded); if that process ends, both pages end.
  std::optional<std::string> shares_process_with;
  std::optional<std::string> init_script;  // top frame only, on every load, before any page script
  TitleBar title_bar = TitleBar::visible;
  std::optional<LogicalPosition> window_buttons;  // where the close/minimise/zoom buttons sit
  bool navigation_gestures = false;  // back and forward swipe gestures
};

// ended: the page's web process ended and the page was left so (it kept crashing): no page runs in the
// window until reload(), show() or focus() loads it again.
enum class PageLoad { started, finished, ended };

enum class WindowEventKind {
  resized,
  moved,
  focused,
  unfocused,
  close_requested,
  destroyed,
  scale_factor_changed,
  theme_changed,
};
struct WindowEvent {
  WindowEventKind kind;
};
// For close_requested, prevent keeps the window (the shell hides it instead).
enum class WindowEventReply { proceed, prevent };

enum class RunEvent { ready, reopen, exit_requested };

// ---------------------------------------------------------------- page bridge

// A page's call of a named command, with its JSON argument object as text.
struct CommandCall {
  std::string window;  // label of the calling window, supplied by the bridge, not by the page
  std::string command;
  std::string args_json;
};
// The page's promise resolves with result_json or rejects with error. Exactly one of them is set.
struct CommandReply {
  std::optional<std::string> result_json;
  std::optional<std::string> error;
  static CommandReply value(std::string json) { return {std::move(json), std::nullopt}; }
  static CommandReply failure(std::string text) { return {std::nullopt, std::move(text)}; }
};
// May be called once, from any thread; the answer reaches the page through the event loop.
using Responder = std::function<void(CommandReply)>;
// Returns false for a command it does not handle; the bridge then rejects with its own not-found error.
using CommandHandler = std::function<bool(const CommandCall&, Responder)>;

// ---------------------------------------------------------------- menus and status item

enum class PredefinedItem {
  separator,
  about,
  services,
  hide,
  hide_others,
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  full_screen,
  minimise,
  zoom,
  close_window,
};

struct MenuItem {
  enum class Kind { normal, check, predefined, submenu };
  Kind kind = Kind::normal;
  std::string id;  // normal and check items: reported in menu events
  std::string text;
  bool enabled = true;
  // Check items: the platform keeps one state per id across menus; nullopt keeps the current one.
  std::optional<bool> checked;
  std::optional<std::string> accelerator;  // "Cmd+Shift+C", "Control+Alt+S"
  PredefinedItem predefined = PredefinedItem::separator;
  std::vector<MenuItem> items;  // submenu content
};
using Menu = std::vector<MenuItem>;  // top level: submenus of the menu bar, or the items of a context menu

struct AboutInfo {
  std::string name;
  std::string version;
};

enum class MouseButton { left, right, middle };
enum class ButtonState { down, up };
struct StatusClick {
  MouseButton button;
  ButtonState state;
};

struct StatusItemSpec {
  std::vector<std::uint8_t> icon_png;
  std::string tooltip;
  Menu menu;
  bool menu_on_left_click = false;
  std::function<void(const StatusClick&)> on_click;
};

// ---------------------------------------------------------------- dialogs, shortcuts

enum class DialogKind { info, warning, error };
struct MessageDialog {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::info;
  std::optional<std::string> confirm_label;  // nullopt: the facility's default single button
  std::optional<std::string> cancel_label;   // nullopt: no cancelling button
};
// true: the confirming button; false: cancelled or dismissed. Called once, on the main thread.
using DialogAnswer = std::function<void(bool confirmed)>;

enum Modifier : std::uint8_t { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };
struct Shortcut {
  std::uint8_t modifiers = 0;
  char key = 0;  // upper-case letter or digit
  // The identity the global-shortcut facility derives from modifiers and key.
  std::uint32_t id() const { return (std::uint32_t{modifiers} << 8) | static_cast<std::uint8_t>(key); }
  bool operator==(const Shortcut&) const = default;
};
enum class ShortcutState { pressed, released };
using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

// ---------------------------------------------------------------- handlers installed at start-up

// A navigation a web view is about to make. WebKitGTK asks before a load without saying which frame
// navigates (top_frame false); it asks again for the top frame once the new page answers, or once it
// has shown a page that loads without an answer (about:blank): refused then, the window's last page of
// the local origin is loaded again.
struct Navigation {
  std::string_view url;
  bool top_frame = false;     // known to be the window's top frame
  bool user_gesture = false;  // started by the person's click or key, not by a page's own script
};
using NavigationHook = std::function<bool(std::string_view window, const Navigation& navigation)>;
using MenuHandler = std::function<void(std::string_view item_id)>;
using PageLoadHandler = std::function<void(std::string_view window, PageLoad)>;
using SetupHook = std::function<Status()>;
using WindowEventHandler = std::function<WindowEventReply(std::string_view window, const WindowEvent&)>;
using RunEventHandler = std::function<void(RunEvent)>;
// One batch of links of the application's scheme that arrived while the application runs.
using LinkHandler = std::function<void(const std::vector<std::string>& urls)>;

// ---------------------------------------------------------------- the platform

class Platform {
 public:
  virtual ~Platform() = default;

  // --- assembly, before build(): facilities, then handlers, each registered once. Floating panels, the
  // opener, the clipboard and dialogs need no registration (their methods below serve once built), and
  // updates are the shell's own.
  // A plugin with only a navigation hook: false cancels a web view's navigation.
  virtual Status add_navigation_plugin(std::string name, NavigationHook hook) = 0;
  virtual void add_deep_links() = 0;
  virtual void add_global_shortcuts(ShortcutHandler handler) = 0;

  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_menu_handler(MenuHandler handler) = 0;
  virtual void set_page_load_handler(PageLoadHandler handler) = 0;
  virtual void set_setup_hook(SetupHook hook) = 0;
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;

  // Builds the application; creates no window.
  virtual Status build(AppSettings settings) = 0;
  // Runs the event loop; the setup hook runs once when it is ready. Returns the exit code asked for
  // through exit(), or the setup hook's failure (the loop is then stopped).
  virtual Result<int> run(RunEventHandler handler) = 0;

  // --- event loop and process; post() and exit() may be called from any thread
  virtual void post(std::function<void()> work) = 0;
  // Runs work on a worker of the task runtime (may block there, e.g. waiting for a dialog).
  virtual void spawn(std::function<void()> work) = 0;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;  // starts the current executable anew and ends this process

  // The per-user application configuration directory (named after the identifier).
  virtual Result<std::filesystem::path> config_dir() = 0;

  // --- windows (by label)
  virtual Status create_window(const WindowSpec& spec) = 0;
  virtual bool window_exists(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;  // in creation order
  // show() and focus() also load a page that ended (PageLoad::ended) again: the person asked for the window.
  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  virtual Status focus(std::string_view label) = 0;
  virtual Status destroy(std::string_view label) = 0;
  virtual Status set_title(std::string_view label, std::string_view title) = 0;
  virtual Status set_inner_size(std::string_view label, LogicalSize size) = 0;
  virtual Status set_position(std::string_view label, LogicalPosition position) = 0;
  virtual Result<bool> is_focused(std::string_view label) = 0;
  virtual Result<bool> is_visible(std::string_view label) = 0;
  virtual Result<LogicalSize> inner_size(std::string_view label) = 0;
  // With the frame the window manager draws around it (the inner size when it draws none).
  virtual Result<LogicalSize> outer_size(std::string_view label) = 0;
  virtual Result<LogicalPosition> outer_position(std::string_view label) = 0;
  virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) = 0;
  virtual Result<std::string> page_url(std::string_view label) = 0;
  // Fire-and-forget: the script is posted to the page; its result is never read. Fails on an unloaded page
  // and on a page that ended.
  virtual Status evaluate(std::string_view label, std::string_view script) = 0;
  // Loads the window's page again: a page that ended, at its last address on the local origin.
  virtual Status reload(std::string_view label) = 0;
  // Ends a window's page, its web process and, once no page uses its data store, that store's network
  // process, to free their memory; the window stays, and its page loads again from the same address when
  // the window is next shown. Refused while another window shares the
  // page's process. Loading again reports page loads as any load does.
  virtual Status unload_page(std::string_view label) = 0;
  virtual Status open_inspector(std::string_view label) = 0;
  // A press on the page's drag region: the window follows the pointer until the button is released.
  virtual Status start_dragging(std::string_view label) = 0;
  virtual Status toggle_maximize(std::string_view label) = 0;

  // --- floating panels: a window that floats above others on every workspace, shown without
  // activating the application, hidden when it loses the keyboard focus
  virtual Status make_panel(std::string_view label) = 0;
  virtual Status show_panel(std::string_view label) = 0;
  virtual Status hide_panel(std::string_view label) = 0;

  // --- menus and status item
  virtual Status set_app_menu(const Menu& menu, const AboutInfo& about) = 0;
  virtual Result<bool> is_checked(std::string_view item_id) = 0;
  virtual Status set_checked(std::string_view item_id, bool checked) = 0;
  // Shown in whatever form the desktop session offers; a session that offers none runs without it (the
  // platform says so once on standard error).
  virtual Status create_status_item(StatusItemSpec spec) = 0;
  // Every window's icon from a PNG image (an assistant's face); nullopt restores the program's own icon.
  virtual Status set_app_icon(std::optional<std::vector<std::uint8_t>> png) = 0;

  // --- facilities
  virtual void show_dialog(MessageDialog dialog, DialogAnswer answer) = 0;
  virtual Status write_clipboard(std::string_view text) = 0;
  // Through whatever facility the session offers, which may bind the shortcut later (after asking the user).
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
  virtual Status unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual Result<std::vector<std::string>> launch_links() = 0;
  virtual void listen_links(LinkHandler handler) = 0;
  virtual Status open_url(std::string_view url) = 0;  // default browser or the system's handler
  // The local files of the last drop from another program (a file manager) on the window's page, handed
  // once and only within ten seconds of the drop: the engine gives the page no file for such a drop, only
  // that one happened. Empty when there is none.
  virtual std::vector<std::filesystem::path> take_dropped_files(std::string_view label) = 0;
};

}  // namespace kelvo::platform
