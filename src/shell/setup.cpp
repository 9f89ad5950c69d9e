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
  app.clouds.registry.set(std::move(registry));

  // The assistant's face as the icon: the one saved at the last run.
  if (auto saved = read_avatar(app.config_directory())) apply_avatar(app, *saved, false);

  // The application menu bar, with the phone-format item in it.
  if (auto menu = install_menu(app); !menu) return menu;

  // Status item: the saved call mode in its record, its menu and icon.
  if (auto tray = install_status_item(app); !tray) return tray;

  // Windows: the principal instance's. What it returns is not needed here. The call panel waits for the
  // principal page's sign-in (on_principal_signed_in): signed out, nothing can open it.
  (void)ensure_principal_window(app);

  // Links: those of the launch wait for their pages; later ones arrive through the listener.
  if (auto launched = app.platform.launch_links(); launched && !launched.value().empty()) route_launch_links(app, launched.value());
  app.platform.listen_links([&app](const std::vector<std::string>& links) { receive_links(app, links); });

  // Updates: how the updater reaches the server and the disk, then the first check unless the last one,
  // in this run or the one before, started less than an hour ago.
  app.updater = default_updater(*app.context);
  load_last_update_check(app.config_directory());
  maybe_check_update(app);

  return {};
}

}  // namespace kelvo::shell
