/*
 * Applies a change of the principal instance, or the removal of an instance, to the registry first
 * and then to the windows, the call panel and the menu. Removing the principal passes through
 * set_principal, so both paths end with a rebuilt menu.
 */
#include "shell/instances.hpp"

#include "shell/app.hpp"
#include "shell/avatar.hpp"
#include "shell/call_panel.hpp"
#include "shell/menu.hpp"
#include "shell/registry.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

void set_principal(App& app, InstanceId id) {
  if (set_principal_id(app.clouds, app.config_directory(), id)) {
    follow_principal_change(app);
    follow_principal_avatar(app);
  }
  rebuild_menu(app);
}

void forget_cloud(App& app, InstanceId id) {
  auto forgotten = forget_instance_entry(app.clouds, app.config_directory(), id);
  if (!forgotten) return;
  const std::string label = window_label(id);
  if (app.platform.window_exists(label)) (void)app.platform.destroy(label);
  if (forgotten->was_principal) {
    // set_principal rebuilds the menu itself, hence the separate branch below.
    set_principal(app, 0);
  } else {
    rebuild_menu(app);
  }
}

void confirm_forget_cloud(App& app, InstanceId id) {
  if (id == 0) return;
  auto name = name_of(app.clouds, id);
  if (!name) return;
  ForgetDialog text = forget_dialog(*name);
  platform::MessageDialog dialog;
  dialog.title = std::move(text.title);
  dialog.message = std::move(text.message);
  dialog.confirm_label = std::move(text.confirm);
  dialog.cancel_label = std::move(text.cancel);
  // `id` is looked up again on confirmation, so nothing happens if no entry is left to remove by
  // then.
  app.platform.show_dialog(std::move(dialog), [&app, id](bool confirmed) {
    if (confirmed) forget_cloud(app, id);
  });
}

}  // namespace kelvo::shell
