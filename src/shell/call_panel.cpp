#include "shell/call_panel.hpp"

#include "scripts/call_opener.hpp"
#include "shell/app.hpp"
#include "shell/page_script.hpp"

namespace kelvo::shell {

std::string call_opener_script(bool voice) {
  return fill_script(scripts::call_opener, {{"voice", voice}});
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

}  // namespace kelvo::shell
