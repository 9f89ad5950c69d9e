// The navigation rule of the `web-guard` plugin: a window's top frame stays on the embedded web client.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace kelvo::shell {

inline constexpr std::string_view WEB_GUARD = "web-guard";

enum class NavigationVerdict {
  load,          // the web view goes there
  open_outside,  // cancelled here and handed to the system's opener (the default browser, mail, ...)
  refuse,        // cancelled
};

// The top frame stays on the local origin. Frames also show the pages the web client builds for them
// (about:blank, about:srcdoc, blob: and data: pages); since the desktop often cannot tell which frame
// asks, those pass until the top frame is known to be the one leaving. An address the opener accepts
// goes there only when the person's click or key started the navigation: a page's own timer opens
// nothing. Anything else (another host, file:, ftp:, the link scheme) is refused. Pure.
NavigationVerdict navigation_verdict(const platform::Navigation& navigation);

// The `web-guard` hook: applies the verdict, opening outside addresses with the platform's opener.
// True lets the web view navigate.
bool guard_navigation(platform::Platform& platform, const platform::Navigation& navigation);

}  // namespace kelvo::shell
