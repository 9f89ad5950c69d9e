// The platform double for shell tests: it logs every platform call in order, answers queries from what
// the test set up, and lets the test inject the events the desktop would deliver.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kelvo::test {

class RecordingPlatform : public platform::Platform {
 public:
  struct FakeWindow {
    platform::WindowSpec spec;
    bool visible = true;
    bool focused = false;
    std::string url;
    platform::LogicalPosition position;
    bool unloaded = false;  // its page was unloaded and the window not shown since
    bool ended = false;     // its page ended (page_load ended) and nothing loaded it again since
    platform::LogicalSize frame;  // what the window manager's frame adds to the inner size
  };

  // --- what the test sets up
  std::optional<std::filesystem::path> config_directory;  // nullopt: no home directory
  std::optional<std::string> fail_build;                  // build() fails with this text
  std::set<std::string> fail_create;                      // labels whose creation fails
  std::optional<std::string> fail_status_item;            // create_status_item fails with this text
  std::optional<std::string> fail_app_menu;               // set_app_menu fails with this text
  platform::Result<std::vector<std::string>> launch_result = std::vector<std::string>{};
  std::optional<std::string> fail_open_url;  // open_url() fails with this text
  std::optional<platform::Monitor> monitor;  // the monitor every window is on; nullopt: none known
  std::map<std::string, std::vector<std::filesystem::path>> dropped;  // files of each window's last drop

  // --- what the test reads
  std::vector<std::string> calls;  // one line per call: "name", or "name argument..."
  std::map<std::string, FakeWindow> windows;
  std::vector<std::string> window_order;
  std::optional<platform::AppSettings> settings;
  std::optional<int> exit_code;
  std::vector<std::string> evaluated(const std::string& label) const;  // scripts, in order
  // Calls whose text begins with `prefix`.
  std::vector<std::string> calls_starting(std::string_view prefix) const;

  // --- events the test injects (after run())
  platform::WindowEventReply window_event(const std::string& label, platform::WindowEventKind kind);
  void page_load(const std::string& label, platform::PageLoad load);  // ended also marks the window's page
  void run_event(platform::RunEvent event);
  void shortcut(const platform::Shortcut& shortcut, platform::ShortcutState state);
  bool navigate(const std::string& label, const platform::Navigation& navigation);
  // The reply the page would get: a handled call's answer, or the bridge's not-found error.
  platform::CommandReply command(const std::string& label, const std::string& name, const std::string& args_json);
  // The user chooses a menu entry: a check item flips first, as the toolkit does, then the handler hears it.
  void menu_click(const std::string& item_id);
  void status_click(platform::MouseButton button, platform::ButtonState state);  // on the status item
  void focus_only(const std::string& label);  // the user focuses this window; every other loses focus
  void run_posted();  // runs work posted to the event loop and spawned tasks, in order

  // --- Platform
  platform::Status add_navigation_plugin(std::string name, platform::NavigationHook hook) override;
  void add_deep_links() override;
  void add_global_shortcuts(platform::ShortcutHandler handler) override;
  void set_command_handler(platform::CommandHandler handler) override;
  void set_menu_handler(platform::MenuHandler handler) override;
  void set_page_load_handler(platform::PageLoadHandler handler) override;
  void set_setup_hook(platform::SetupHook hook) override;
  void set_window_event_handler(platform::WindowEventHandler handler) override;
  platform::Status build(platform::AppSettings settings) override;
  platform::Result<int> run(platform::RunEventHandler handler) override;
  void post(std::function<void()> work) override;
  void spawn(std::function<void()> work) override;
  void exit(int code) override;
  void restart() override;
  platform::Result<std::filesystem::path> config_dir() override;
  platform::Status create_window(const platform::WindowSpec& spec) override;
  bool window_exists(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  platform::Status show(std::string_view label) override;
  platform::Status hide(std::string_view label) override;
  platform::Status focus(std::string_view label) override;
  platform::Status destroy(std::string_view label) override;
  platform::Status set_title(std::string_view label, std::string_view title) override;
  platform::Status set_inner_size(std::string_view label, platform::LogicalSize size) override;
  platform::Status set_position(std::string_view label, platform::LogicalPosition position) override;
  platform::Result<bool> is_focused(std::string_view label) override;
  platform::Result<bool> is_visible(std::string_view label) override;
  platform::Result<platform::LogicalSize> inner_size(std::string_view label) override;
  platform::Result<platform::LogicalSize> outer_size(std::string_view label) override;
  platform::Result<platform::LogicalPosition> outer_position(std::string_view label) override;
  platform::Result<std::optional<platform::Monitor>> current_monitor(std::string_view label) override;
  platform::Result<std::string> page_url(std::string_view label) override;
  platform::Status evaluate(std::string_view label, std::string_view script) override;
  platform::Status reload(std::string_view label) override;
  platform::Status unload_page(std::string_view label) override;
  platform::Status open_inspector(std::string_view label) override;
  platform::Status start_dragging(std::string_view label) override;
  platform::Status toggle_maximize(std::string_view label) override;
  platform::Status make_panel(std::string_view label) override;
  platform::Status show_panel(std::string_view label) override;
  platform::Status hide_panel(std::string_view label) override;
  platform::Status set_app_menu(const platform::Menu& menu, const platform::AboutInfo& about) override;
  platform::Result<bool> is_checked(std::string_view item_id) override;
  platform::Status set_checked(std::string_view item_id, bool checked) override;
  platform::Status create_status_item(platform::StatusItemSpec spec) override;
  platform::Status set_app_icon(std::optional<std::vector<std::uint8_t>> png) override;
  void show_dialog(platform::MessageDialog dialog, platform::DialogAnswer answer) override;
  platform::Status write_clipboard(std::string_view text) override;
  platform::Status register_shortcut(const platform::Shortcut& shortcut) override;
  platform::Status unregister_shortcut(const platform::Shortcut& shortcut) override;
  platform::Result<std::vector<std::string>> launch_links() override;
  void listen_links(platform::LinkHandler handler) override;
  platform::Status open_url(std::string_view url) override;
  std::vector<std::filesystem::path> take_dropped_files(std::string_view label) override;

  // Installed handlers, for tests that call them directly.
  std::vector<platform::NavigationHook> navigation_hooks;
  platform::ShortcutHandler shortcut_handler;
  platform::CommandHandler command_handler;
  platform::MenuHandler menu_handler;
  platform::PageLoadHandler page_load_handler;
  platform::SetupHook setup_hook;
  platform::WindowEventHandler window_handler;
  platform::RunEventHandler run_handler;
  platform::LinkHandler link_handler;
  std::map<std::string, bool> checked;
  std::set<std::string> panels;
  std::optional<platform::StatusItemSpec> status_item;
  std::optional<platform::Menu> app_menu;  // the menu bar installed last
  std::optional<platform::AboutInfo> app_about;
  std::vector<std::pair<platform::MessageDialog, platform::DialogAnswer>> dialogs;

 private:
  void log(std::string line) { calls.push_back(std::move(line)); }
  FakeWindow* find(std::string_view label);
  platform::Status on_window(std::string_view label, const char* name, const std::function<void(FakeWindow&)>& change);

  std::deque<std::function<void()>> posted_;
};

}  // namespace kelvo::test
