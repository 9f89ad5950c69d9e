// The status item: its menu, its left click, and the call mode (text or voice) that the left click opens,
// kept in the state file `call-mode`.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.hpp"
#include "shell/state_files.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view CALL_MODE_FILE = "call-mode";
inline constexpr std::string_view TRAY_CALL_TEXT_ITEM = "tray-call-text";
inline constexpr std::string_view TRAY_CALL_VOICE_ITEM = "tray-call-voice";
inline constexpr std::string_view TRAY_SHOW_ITEM = "tray-show";
inline constexpr std::string_view TRAY_QUIT_ITEM = "tray-quit";

// The saved call mode (true: voice): the trimmed file reads exactly "voice"; anything else is text.
bool load_tray_mode(const ConfigDirectory& directory);

// The status item's menu with the mode check items ticked for `voice`.
platform::Menu tray_menu(bool voice);

// Registers `TrayState` from the saved mode and builds the status item; a failure stops start-up.
platform::Status install_status_item(App& app);

// Stores the mode, restores the exclusive pair of check marks, then writes `call-mode`.
void set_tray_mode(App& app, bool voice);
// The status item's click handler: a left button released opens a call in the saved mode.
void open_from_tray(App& app, const platform::StatusClick& click);
// Signed in: opens the call panel in that mode. Signed out: brings the principal window forward.
void open_call_from_tray(App& app, bool voice);

// Runs the action of a status-item menu entry; false for ids that are not the status item's.
bool route_tray_menu_event(App& app, std::string_view item_id);

}  // namespace kelvo::shell
