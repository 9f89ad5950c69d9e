#include "shell/call_panel.hpp"

#include "scripts/call_opener.hpp"
#include "scripts/signed_in_check.hpp"
#include "shell/app.hpp"
#include "shell/call_shortcuts.hpp"
#include "shell/page_script.hpp"
#include "shell/registry.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

std::string call_opener_script(bool voice) {
  return fill_script(scripts::call_opener, {{"voice", voice}});
}

platform::WindowSpec call_window_spec(App& app) {
  platform::WindowSpec spec;
  spec.label = std::string(CALL_LABEL);
  spec.page = std::string(CALL_PAGE);
  spec.title = app.context->configuration.product_name;
  spec.inner_size = CALL_PANEL_SIZE;
  spec.visible = false;
  const InstanceId principal = principal_index(app.clouds);
  spec.data_store = data_store_id(principal);
  // Joining the principal page's web process saves the panel a process of its own (~35 MB private) while it
  // stays loaded, ready at once.
  if (std::string label = window_label(principal); app.platform.window_exists(label)) spec.shares_process_with = label;
  return with_main_browser_args(app, std::move(spec));
}

void ensure_call_window(App& app) {
  if (app.platform.window_exists(CALL_LABEL)) return;
  if (!app.platform.create_window(call_window_spec(app))) return;
  // A window that cannot become a panel would neither float nor hide on focus loss: drop it.
  if (!app.platform.make_panel(CALL_LABEL)) (void)app.platform.destroy(CALL_LABEL);
}

void open_call_window(App& app, bool voice) {
  (void)app.platform.evaluate(CALL_LABEL, call_opener_script(voice));
  (void)app.platform.show_panel(CALL_LABEL);
}

void toggle_call_window(App& app, bool voice) {
  if (!app.platform.window_exists(CALL_LABEL)) return;
  if (app.platform.is_visible(CALL_LABEL).value_or(false)) {
    (void)app.platform.hide_panel(CALL_LABEL);
    return;
  }
  open_call_window(app, voice);
}

void on_principal_signed_in(App& app, bool signed_in) {
  app.tray.signed_in = signed_in;
  if (signed_in) {
    ensure_call_window(app);
    (void)app.platform.register_shortcut(TEXT_CALL_SHORTCUT);
    (void)app.platform.register_shortcut(VOICE_CALL_SHORTCUT);
    return;
  }
  (void)app.platform.unregister_shortcut(TEXT_CALL_SHORTCUT);
  (void)app.platform.unregister_shortcut(VOICE_CALL_SHORTCUT);
  // Signed out, nothing opens the panel: its page would hold memory (~9 MB) for nothing. A rebuild asked
  // before is dropped with it.
  CALL_REBUILD.store(false, std::memory_order_release);
  if (app.platform.window_exists(CALL_LABEL)) (void)app.platform.destroy(CALL_LABEL);
}

void rebuild_call_window(App& app) {
  // The change of principal may come from a dialog's thread; windows are touched on the event loop only.
  app.platform.post([&app] {
    if (!app.platform.window_exists(CALL_LABEL)) {
      if (app.tray.signed_in) ensure_call_window(app);
      return;
    }
    CALL_REBUILD.store(true, std::memory_order_release);
    (void)app.platform.destroy(CALL_LABEL);
  });
}

void on_call_window_destroyed(App& app) {
  if (CALL_REBUILD.exchange(false)) ensure_call_window(app);
}

void follow_principal_change(App& app) {
  rebuild_call_window(app);
  app.platform.post([&app] {
    // An unloaded page cannot answer; it reports its sign-in when it loads again.
    std::string principal = window_label(principal_index(app.clouds));
    if (app.platform.window_exists(principal) && app.platform.evaluate(principal, scripts::signed_in_check)) return;
    on_principal_signed_in(app, false);
  });
}

}  // namespace kelvo::shell
