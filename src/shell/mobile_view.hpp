// The phone format of an instance window: "Format téléphone" switches between the desktop size and
// 420 × 900, kept on the window's monitor; the check item shows whether the instance window last resized
// or focused is narrow enough for the web client's phone layout. Sizes from the platform are logical.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

inline constexpr double NARROW_WIDTH = 1180;  // the web client's phone layout starts below this width
inline constexpr platform::LogicalSize PHONE_SIZE{420, 900};

// Phone format for a wide window (its size is saved), else back to the saved desktop size; the size is
// limited to the monitor and the window moved inside it; then the window is shown and focused.
void swap_window_format(App& app, std::string_view window);
// Ticks "Format téléphone" when the window is narrow, unticks it otherwise.
void sync_mobile_view(App& app, std::string_view window);

}  // namespace kelvo::shell
