// The handlers of page loads, window events, run events and menu events.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

// Keeps `DeepLinkState.ready` and the single sign-on listeners in step with page loads. A loaded
// instance page gets the shell's listener scripts, then the work that waited for it: the launch link
// (principal page), a queued sign-in link, then a queued route. The call panel gets the session marker.
void on_page_load(App& app, std::string_view window, platform::PageLoad load);

// Instance windows are hidden, never closed, by their close button, and a hidden one other than the
// principal's unloads its page until it is shown again; focus is remembered in LAST_FOCUSED; a destroyed
// instance window leaves `ready`.
platform::WindowEventReply on_window_event(App& app, std::string_view window, const platform::WindowEvent& event);

// Reopening the application brings the last focused instance window forward, or the principal one.
void on_run_event(App& app, platform::RunEvent event);

// Menu item ids are routed by the application menu and the status item.
void route_menu_event(App& app, std::string_view item_id);

}  // namespace kelvo::shell
