/*
 * Expands compact tables of facilities and commands into the lookup maps that permission checks
 * read. build() gives each listed command one unscoped grant for the shared window patterns, then
 * adds the opener by hand because it alone needs scopes. permission_set() runs build() once and
 * hands out the same constant set from then on. The tables are initialised at program start, so
 * the set must not be asked for from another file's static initialiser.
 */
#include "permission_set.hpp"

#include <utility>

namespace kelvo::configuration {

namespace {

// Every window the shell creates: the instance windows and the call panel.
const std::vector<std::string> WINDOWS{"call", "cloud-*", "main"};
// Ties the opener's second grant to its patterns in `command_scopes`; the number matters only in
// that both places use the same one.
constexpr int OPENER_COMMAND_SCOPE = 1;

// The allowed commands of each facility, for every window above.
const std::vector<std::pair<std::string, std::vector<std::string>>> GROUPS{
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "platform_version", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
      "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",     "available_monitors", "current_monitor",  "cursor_position",
      "get_all_windows",   "inner_position",     "inner_size",       "internal_toggle_maximize",
      "is_always_on_top",  "is_closable",        "is_decorated",     "is_enabled",
      "is_focused",        "is_fullscreen",      "is_maximizable",   "is_maximized",
      "is_minimizable",    "is_minimized",       "is_resizable",     "is_visible",
      "monitor_from_point", "outer_position",    "outer_size",       "primary_monitor",
      "scale_factor",      "scene_identifier",   "start_dragging",   "theme",
      "title"}},
};

PermissionSet build() {
  PermissionSet set;
  for (const auto& [facility, commands] : GROUPS) {
    for (const auto& command : commands) {
      // The key joins both names: "app" and "version" give "app|version". A command listed twice
      // just overwrites its own equal entry.
      set.allowed[facility + "|" + command] = {CommandGrant{WINDOWS, std::nullopt}};
    }
  }
  // Two grants for one command: the first carries no command scope, the second adds the patterns
  // stored under its id just below.
  set.allowed["opener|open_url"] = {CommandGrant{WINDOWS, std::nullopt}, CommandGrant{WINDOWS, OPENER_COMMAND_SCOPE}};
  set.command_scopes[OPENER_COMMAND_SCOPE] = {"maps:*", "geo:*", "sms:*"};
  set.global_scopes["opener"] = {"mailto:*", "tel:*", "http://*", "https://*"};
  // Kept by hand beside GROUPS: a facility added there must be named here too, or its commands are
  // not found. Some names, such as "dialog" and "updater", have no entry in `allowed`: they are
  // known, but no command of theirs is granted.
  set.facilities = {"clipboard", "app",    "event",  "image",           "menu",   "path",
                    "resources",         "tray",   "webview", "window",         "deep-link", "dialog",
                    "global-shortcut",   "opener", "updater"};
  return set;
}

}  // namespace

const PermissionSet& permission_set() {
  static const PermissionSet set = build();
  return set;
}

}  // namespace kelvo::configuration
