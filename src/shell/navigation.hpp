// The navigation rule of the `web-guard` plugin: web views stay on the embedded web client.
#pragma once

#include <string_view>

namespace kelvo::shell {

inline constexpr std::string_view WEB_GUARD = "web-guard";

// True lets a web view navigate to the URL, false cancels the navigation. Pure.
bool stays_in_app(std::string_view url);

}  // namespace kelvo::shell
