/*
 * Maps a global shortcut press to a call mode and toggles the call panel in that mode.
 */
#include "shell/call_shortcuts.hpp"

#include "shell/call_panel.hpp"

namespace kelvo::shell {

std::optional<bool> call_shortcut_mode(const platform::Shortcut& shortcut, platform::ShortcutState state) {
  // A key press also produces a release; acting on both would toggle the panel twice.
  if (state == platform::ShortcutState::released) return std::nullopt;
  if (shortcut.id() == TEXT_CALL_SHORTCUT.id() && shortcut == TEXT_CALL_SHORTCUT) return false;
  if (shortcut.id() == VOICE_CALL_SHORTCUT.id() && shortcut == VOICE_CALL_SHORTCUT) return true;
  return std::nullopt;
}

void handle_call_shortcut(App& app, const platform::Shortcut& shortcut, platform::ShortcutState state) {
  // Tests whether a mode is present, not its value: false is a text call and still toggles.
  if (auto voice = call_shortcut_mode(shortcut, state)) toggle_call_window(app, *voice);
}

}  // namespace kelvo::shell
