#include "shell/setup.hpp"

#include "shell/app.hpp"
#include "shell/avatar.hpp"
#include "shell/call_panel.hpp"
#include "shell/registry.hpp"
#include "shell/tray.hpp"
#include "shell/windows.hpp"
#include "shell/links.hpp"
#include "shell/menu.hpp"
#include "shell/updater.hpp"

namespace kelvo::shell {

platform::Status run_setup(App& app) {
  // Instance registry, from its files.
  CloudRegistry registry = load_clouds(app.config_directory());
  LAST_FOCUSED = registry.principal;
  app.state.manage<Clouds>(std::move(registry));

  // Link state, every field empty.
  app.state.manage<DeepLinkState>();

  // The assistant's face as the icon: the one saved at the last run.
  app.state.manage<AvatarState>();
  if (auto saved = read_avatar(app.config_directory())) apply_avatar(app, *saved, false);

  // The phone-format check item's record.
  app.state.manage<MobileView>(MenuItemId(MOBILE_VIEW_ITEM));

  // The application menu bar, with that item in it.
  if (auto menu = install_menu(app); !menu) return menu;

  // Status item: its record with the saved call mode, its menu and icon.
  if (auto tray = install_status_item(app); !tray) return tray;

  // Windows: the principal instance's. What it returns is not needed here. The call panel waits for the
  // principal page's sign-in (on_principal_signed_in): signed out, nothing can open it.
  (void)ensure_principal_window(app);

  // Links: those of the launch wait for their pages; later ones arrive through the listener.
  if (auto launched = app.platform.launch_links(); launched && !launched.value().empty()) route_launch_links(app, launched.value());
  app.platform.listen_links([&app](const std::vector<std::string>& links) { receive_links(app, links); });

  // Updates: how the updater reaches the server and the disk, then the first check unless the last one,
  // in this run or the one before, started less than an hour ago.
  app.state.manage<Updater>(default_updater(*app.context));
  load_last_update_check(app.config_directory());
  maybe_check_update(app);

  return {};
}

}  // namespace kelvo::shell
