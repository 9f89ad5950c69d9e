// The floating call panel, labelled `call`: building, opening and toggling it, the shortcuts that follow
// the principal page's sign-in, and its rebuild when the principal instance changes.
// The panel lives while the principal page is signed in, not from start-up: built when that page reports
// its sign-in, destroyed when it reports its sign-out. Signed out, neither a shortcut nor the status item
// can open it (the status item brings the principal window forward instead), and its page would hold
// about 9 MB for nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view CALL_LABEL = "call";
inline constexpr std::string_view CALL_PAGE = "index.html#call";
inline constexpr platform::LogicalSize CALL_PANEL_SIZE{680, 220};

// The opener script: sets the call fragment, then reloads the page when the principal's session
// changed since it loaded, or else focuses the draft and tells the page the panel opened.
std::string call_opener_script(bool voice);

// Everything the panel window is built with: hidden, on the principal instance's data store, in its
// window's web process when that window exists.
platform::WindowSpec call_window_spec(App& app);
// Builds the hidden panel unless a window `call` exists; a failed build leaves no panel.
void ensure_call_window(App& app);

// Runs the opener script in the panel's page and shows the panel without activating the application.
void open_call_window(App& app, bool voice);
// A shortcut's action: nothing without a panel; hides a visible panel whatever the mode; else opens it.
void toggle_call_window(App& app, bool voice);

// The principal page reported its sign-in state: records it; signed in, builds the panel and registers the
// two call shortcuts; signed out, unregisters them and destroys the panel (nothing can open it then).
// Failures are ignored.
void on_principal_signed_in(App& app, bool signed_in);

// The principal instance changed: asks for the panel's destruction so that `on_call_window_destroyed`
// builds it again on the new principal's data store; without a panel, builds one if signed in. Any thread.
void rebuild_call_window(App& app);
// The window `call` was destroyed: builds it again when the shell asked for the rebuild.
void on_call_window_destroyed(App& app);

// After the principal instance changed (any thread): rebuilds the panel on the new principal's store, then
// asks the new principal page whether it is signed in; without its window, signs out.
void follow_principal_change(App& app);

}  // namespace kelvo::shell
