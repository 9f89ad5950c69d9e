// The two global call shortcuts and their handler.
#pragma once

#include <optional>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

// Control+Option+S: a text call; Control+Option+V: a voice call.
inline constexpr platform::Shortcut TEXT_CALL_SHORTCUT{platform::kControl | platform::kAlt, 'S'};
inline constexpr platform::Shortcut VOICE_CALL_SHORTCUT{platform::kControl | platform::kAlt, 'V'};

// The call mode a shortcut event asks for (true: voice); absent for a release or another shortcut.
std::optional<bool> call_shortcut_mode(const platform::Shortcut& shortcut, platform::ShortcutState state);

// The global-shortcut facility's handler: toggles the call panel in the shortcut's mode.
void handle_call_shortcut(App& app, const platform::Shortcut& shortcut, platform::ShortcutState state);

}  // namespace kelvo::shell
