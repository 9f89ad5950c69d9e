// The setup hook: runs once on the main thread when the event loop is ready, before any window exists.
#pragma once

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view MOBILE_VIEW_ITEM = "mobile-view";
inline constexpr std::string_view TRAY_TEXT_ITEM = "tray-text";
inline constexpr std::string_view TRAY_VOICE_ITEM = "tray-voice";

// Registers the five shared records in their order, then opens the principal instance's window.
// A failure stops the application.
platform::Status run_setup(App& app);

}  // namespace kelvo::shell
