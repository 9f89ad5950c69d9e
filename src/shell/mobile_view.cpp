#include "shell/mobile_view.hpp"

#include <algorithm>

#include "shell/app.hpp"

namespace kelvo::shell {

void swap_window_format(App& app, std::string_view window) {
  auto size = app.platform.inner_size(window);
  platform::LogicalSize target = app.state.get<MobileView>().saved_size.with([&](LogicalSize& saved) {
    if (size && size->width >= NARROW_WIDTH) {
      saved = LogicalSize{size->width, size->height};
      return PHONE_SIZE;
    }
    return platform::LogicalSize{saved.width, saved.height};
  });
  auto monitor = app.platform.current_monitor(window);
  if (monitor && *monitor) {
    const platform::Monitor& screen = **monitor;
    target.width = std::min(target.width, screen.size.width);
    target.height = std::min(target.height, screen.size.height);
    (void)app.platform.set_inner_size(window, target);
    if (auto position = app.platform.outer_position(window)) {
      // The target fits the monitor, so the range of each clamp is never empty.
      platform::LogicalPosition inside{
          std::clamp(position->x, screen.position.x, screen.position.x + screen.size.width - target.width),
          std::clamp(position->y, screen.position.y, screen.position.y + screen.size.height - target.height)};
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
  const MenuItemId& item = app.state.get<MobileView>().item;
  if (auto checked = app.platform.is_checked(item); !checked || *checked != narrow) (void)app.platform.set_checked(item, narrow);
}

}  // namespace kelvo::shell
