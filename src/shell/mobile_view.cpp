/*
 * Switches a window between its desktop size and the phone format, and keeps the menu's check item
 * in step with the width. `swap_window_format` picks the target from the current width and the
 * saved size, fits it to the monitor, then shows and focuses the window. `sync_mobile_view` reads
 * the width again through the platform rather than sharing a flag with the swap.
 */
#include "shell/mobile_view.hpp"

#include <algorithm>

#include "shell/app.hpp"

namespace kelvo::shell {

// A width of exactly 1180 counts as wide. When the size cannot be read, the saved size is used and
// not overwritten.
void swap_window_format(App& app, std::string_view window) {
  auto size = app.platform.inner_size(window);
  platform::LogicalSize target = app.mobile_view.saved_size.with([&](LogicalSize& saved) {
    if (size && size->width >= NARROW_WIDTH) {
      saved = LogicalSize{size->width, size->height};
      return PHONE_SIZE;
    }
    return platform::LogicalSize{saved.width, saved.height};
  });
  auto monitor = app.platform.current_monitor(window);
  if (monitor && *monitor) {
    const platform::Monitor& screen = **monitor;
    // The whole window, with the frame the window manager draws around it, stays on the part of the
    // monitor that windows may use (not under a panel, not off the bottom of the screen).
    platform::LogicalSize frame;
    if (auto outer = app.platform.outer_size(window); outer && size) {
      frame = {std::max(0.0, outer->width - size->width), std::max(0.0, outer->height - size->height)};
    }
    const platform::LogicalPosition& area = screen.work_position;
    const platform::LogicalSize& room = screen.work_size;
    // The target is the inner size, so the frame is subtracted first: with 768 of usable height
    // and a 30-high frame, 900 becomes 738.
    target.width = std::max(0.0, std::min(target.width, room.width - frame.width));
    target.height = std::max(0.0, std::min(target.height, room.height - frame.height));
    (void)app.platform.set_inner_size(window, target);
    if (auto position = app.platform.outer_position(window)) {
      // `std::clamp` needs low <= high; a frame larger than the usable area would break that, so
      // `high` is raised to `low` and the window goes to the area's top-left corner.
      auto clamp = [](double value, double low, double high) { return std::clamp(value, low, std::max(low, high)); };
      platform::LogicalPosition inside{clamp(position->x, area.x, area.x + room.width - target.width - frame.width),
                                       clamp(position->y, area.y, area.y + room.height - target.height - frame.height)};
      (void)app.platform.set_position(window, inside);
    }
  } else {
    (void)app.platform.set_inner_size(window, target);
  }
  (void)app.platform.show(window);
  (void)app.platform.focus(window);
}

void sync_mobile_view(App& app, std::string_view window) {
  auto size = app.platform.inner_size(window);
  if (!size) return;
  const bool narrow = size->width < NARROW_WIDTH;
  const MenuItemId& item = app.mobile_view.item;
  // The mark is set when it differs or cannot be read, which avoids needless platform calls during
  // a resize.
  if (auto checked = app.platform.is_checked(item); !checked || *checked != narrow) (void)app.platform.set_checked(item, narrow);
}

}  // namespace kelvo::shell
