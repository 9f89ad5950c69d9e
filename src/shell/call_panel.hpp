// The floating call panel, labelled `call`: opening and toggling it.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::shell {

struct App;

inline constexpr std::string_view CALL_LABEL = "call";

// The opener script: sets the call fragment, then reloads the page when the principal's session
// changed since it loaded, or else focuses the draft and tells the page the panel opened.
std::string call_opener_script(bool voice);

// Runs the opener script in the panel's page and shows the panel without activating the application.
void open_call_window(App& app, bool voice);
// A shortcut's action: nothing without a panel; hides a visible panel whatever the mode; else opens it.
void toggle_call_window(App& app, bool voice);

}  // namespace kelvo::shell
