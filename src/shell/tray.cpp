/*
 * Builds the status item and turns its clicks and menu entries into actions. At start-up the saved
 * mode sets both the menu's check marks and app.tray.voice, which a left click reads later. The
 * mode entries change that value and its file, while the two call entries pass their own mode and
 * leave the saved one alone. Clicks and call entries meet in open_call_from_tray, which decides by
 * sign-in state.
 */
#include "shell/tray.hpp"

#include "resources/status_item.hpp"
#include "shell/app.hpp"
#include "shell/call_panel.hpp"
#include "shell/menu.hpp"
#include "shell/setup.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

namespace {

constexpr std::string_view VOICE_MODE = "voice";
constexpr std::string_view TEXT_MODE = "text";

}  // namespace

bool load_tray_mode(const ConfigDirectory& directory) {
  auto text = read_state_file(directory.file(CALL_MODE_FILE));
  // A missing or unreadable file means text mode. "voice" followed by a newline still matches
  // after trimming; "Voice" does not.
  return text && trim_ascii_whitespace(*text) == VOICE_MODE;
}

platform::Menu tray_menu(bool voice) {
  platform::MenuItem click_action;
  click_action.kind = platform::MenuItem::Kind::submenu;
  click_action.text = "Action du clic";
  click_action.items = {check_menu_item(TRAY_TEXT_ITEM, "Texte", !voice), check_menu_item(TRAY_VOICE_ITEM, "Vocal", voice)};
  return {
      menu_item(TRAY_CALL_TEXT_ITEM, "Discussion texte", "Control+Alt+S"),
      menu_item(TRAY_CALL_VOICE_ITEM, "Discussion vocale", "Control+Alt+V"),
      menu_separator(),
      std::move(click_action),
      menu_separator(),
      menu_item(TRAY_SHOW_ITEM, "Afficher Kelvo"),
      menu_separator(),
      menu_item(TRAY_QUIT_ITEM, "Quitter Kelvo"),
  };
}

platform::Status install_status_item(App& app) {
  bool voice = load_tray_mode(app.config_directory());
  platform::Menu menu = tray_menu(voice);
  // Set before the item is created, because its click handler reads this value.
  app.tray.voice.set(voice);
  platform::StatusItemSpec spec;
  spec.icon_png.assign(resources::status_item.begin(), resources::status_item.end());
  spec.tooltip = app.context->configuration.product_name;
  spec.menu = std::move(menu);
  // Leaves the left click to on_click below instead of opening the menu.
  spec.menu_on_left_click = false;
  // Holds App by reference, so App must outlive the status item.
  spec.on_click = [&app](const platform::StatusClick& click) { open_from_tray(app, click); };
  return app.platform.create_status_item(std::move(spec));
}

void set_tray_mode(App& app, bool voice) {
  auto& tray = app.tray;
  // The record changes first and the file last with its result ignored: if saving fails, the new
  // mode still holds for this run.
  tray.voice.set(voice);
  // The menu flips a check item on click; setting both restores the exclusive pair.
  (void)app.platform.set_checked(tray.text_item, !voice);
  (void)app.platform.set_checked(tray.voice_item, voice);
  (void)write_state_file(app.config_directory().file(CALL_MODE_FILE), voice ? VOICE_MODE : TEXT_MODE);
}

void open_from_tray(App& app, const platform::StatusClick& click) {
  // Acting on the release alone makes a press and release open one call, not two.
  if (click.button != platform::MouseButton::left || click.state != platform::ButtonState::up) return;
  open_call_from_tray(app, app.tray.voice.get());
}

void open_call_from_tray(App& app, bool voice) {
  if (app.tray.signed_in) {
    // Signed in but without a panel, the request is dropped and no window comes forward.
    if (app.platform.window_exists(CALL_LABEL)) open_call_window(app, voice);
    return;
  }
  // Signed out: the user signs in in the principal window.
  if (auto window = ensure_principal_window(app)) {
    (void)app.platform.show(*window);
    (void)app.platform.focus(*window);
  }
}

bool route_tray_menu_event(App& app, std::string_view item_id) {
  if (item_id == TRAY_TEXT_ITEM || item_id == TRAY_VOICE_ITEM) {
    // Comparing with the voice id gives the mode directly: the voice entry passes true, the text
    // entry false.
    set_tray_mode(app, item_id == TRAY_VOICE_ITEM);
  } else if (item_id == TRAY_CALL_TEXT_ITEM || item_id == TRAY_CALL_VOICE_ITEM) {
    open_call_from_tray(app, item_id == TRAY_CALL_VOICE_ITEM);
  } else if (item_id == TRAY_SHOW_ITEM) {
    if (auto window = ensure_last_window(app)) {
      (void)app.platform.show(*window);
      (void)app.platform.focus(*window);
    }
  } else if (item_id == TRAY_QUIT_ITEM) {
    app.platform.exit(0);
  } else {
    // Tells the caller that the id is not one of the status item's; a recognised id returns true
    // even if its action could not be carried out.
    return false;
  }
  return true;
}

}  // namespace kelvo::shell
