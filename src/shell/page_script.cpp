#include "shell/page_script.hpp"

#include "scripts/dispatch.hpp"
#include "scripts/set_hash.hpp"
#include "shell/app.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

std::string fill_script(std::string_view script, const nlohmann::json& args) {
  static constexpr std::string_view token = "__KELVO_ARGS__";
  std::string text(script);
  if (auto at = text.find(token); at != std::string::npos) {
    text.replace(at, token.size(), args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return text;
}

std::string dispatch_js(std::string_view name, std::string_view detail) {
  return fill_script(scripts::dispatch, {{"name", name}, {"detail", detail}});
}

std::string set_hash_js(std::string_view fragment) { return fill_script(scripts::set_hash, {{"fragment", fragment}}); }

void go_to(App& app, std::string_view script) {
  auto window = focused_cloud_window(app);
  if (!window) window = ensure_last_window(app);
  if (!window) return;
  (void)app.platform.evaluate(*window, script);
  (void)app.platform.show(*window);
  (void)app.platform.focus(*window);
}

}  // namespace kelvo::shell
