#include "shell/events.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/registry.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

void on_page_load(App& app, std::string_view window, platform::PageLoad load) {
  auto id = window_index(window);
  if (!id) return;
  auto& links = app.state.get<DeepLinkState>();
  if (load == platform::PageLoad::started) {
    links.ready.with([&](auto& ready) { ready.erase(*id); });
    links.sso.with([&](SsoReturns& sso) { std::erase(sso.listeners, std::string(window)); });
    return;
  }
  links.ready.with([&](auto& ready) { ready.insert(*id); });
  if (*id == principal_index(app.state.get<Clouds>())) links.principal_ready = true;
}

platform::WindowEventReply on_window_event(App& app, std::string_view window, const platform::WindowEvent& event) {
  auto id = window_index(window);
  if (!id) return platform::WindowEventReply::proceed;
  switch (event.kind) {
    case platform::WindowEventKind::close_requested:
      (void)app.platform.hide(window);
      return platform::WindowEventReply::prevent;
    case platform::WindowEventKind::focused:
      LAST_FOCUSED = *id;
      break;
    case platform::WindowEventKind::destroyed:
      app.state.get<DeepLinkState>().ready.with([&](auto& ready) { ready.erase(*id); });
      break;
    default:
      break;
  }
  return platform::WindowEventReply::proceed;
}

void on_run_event(App& app, platform::RunEvent event) {
  if (event != platform::RunEvent::reopen) return;
  if (auto window = ensure_last_window(app)) {
    (void)app.platform.show(*window);
    (void)app.platform.focus(*window);
  }
}

void route_menu_event(App&, std::string_view) {}

}  // namespace kelvo::shell
