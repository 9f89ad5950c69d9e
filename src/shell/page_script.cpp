#include "shell/page_script.hpp"

#include "scripts/dispatch.hpp"
#include "scripts/set_hash.hpp"
#include "shell/app.hpp"
#include "shell/links.hpp"
#include "shell/registry.hpp"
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
  auto& links = app.links;
  const InstanceId id = *window_index(*window);
  // A window just created has no listener yet: the command waits like a fragment of a link.
  // Page loads are reported on this thread too, so the page cannot become ready in between.
  if (links.ready.with([id](auto& ready) { return ready.contains(id); })) {
    (void)app.platform.evaluate(*window, script);
  } else {
    links.scripts.with([&](auto& scripts) { scripts[id].emplace_back(script); });
  }
  (void)app.platform.show(*window);
  (void)app.platform.focus(*window);
}

std::optional<std::string> page_address(App& app) {
  auto window = focused_cloud_window(app);
  if (!window) return std::nullopt;
  const InstanceId id = *window_index(*window);
  auto name = name_of(app.clouds, id);
  if (!name) return std::nullopt;
  // The default service's name is no host: its web client has a host of its own.
  const bool default_service = is_default_service_host(host_of(app.clouds, id));
  std::string address = "https://" + (default_service ? configuration::default_service().web_host : *name) + "/";
  if (auto url = app.platform.page_url(*window)) {
    if (auto parsed = parse_url(*url); parsed && parsed->fragment && !parsed->fragment->empty()) address += "#" + *parsed->fragment;
  }
  return address;
}

void copy_page_url(App& app) {
  if (auto address = page_address(app)) (void)app.platform.write_clipboard(*address);
}

}  // namespace kelvo::shell
