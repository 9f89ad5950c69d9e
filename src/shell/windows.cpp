/*
 * Maps instance ids to window labels and data stores, builds instance windows and brings them
 * forward. The label is the link: open_cloud looks a window up by it, and window_index turns it
 * back into an id. The ensure functions build on open_cloud and report a label only if the window
 * exists.
 */
#include "shell/windows.hpp"

#include "scripts/seed_server.hpp"
#include "shell/app.hpp"
#include "shell/page_script.hpp"
#include "shell/registry.hpp"

namespace kelvo::shell {

std::string window_label(InstanceId id) {
  return id == 0 ? std::string(MAIN_LABEL) : std::string(CLOUD_LABEL_PREFIX) + std::to_string(id);
}

std::optional<InstanceId> window_index(std::string_view label) {
  if (label == MAIN_LABEL) return InstanceId{0};
  // The prefix has six characters, so seven is the shortest label with an id; a bare "cloud-" is
  // refused.
  if (label.size() >= 7 && label.starts_with(CLOUD_LABEL_PREFIX)) return parse_id(label.substr(CLOUD_LABEL_PREFIX.size()));
  return std::nullopt;
}

std::optional<platform::DataStoreId> data_store_id(InstanceId id) {
  if (id == 0) return std::nullopt;
  platform::DataStoreId store{};
  // Lowest byte first: id 258 gives 2, 1, 0, 0, and the remaining bytes keep their zeros.
  for (int byte = 0; byte < 4; ++byte) store[byte] = static_cast<std::uint8_t>(id >> (8 * byte));
  return store;
}

std::string server_seed_script(std::string_view host) {
  return fill_script(scripts::seed_server, {{"server", "https://" + std::string(host)}});
}

platform::WindowSpec with_main_browser_args(const App& app, platform::WindowSpec spec) {
  if (!app.context) return spec;
  // Without declared arguments the spec keeps those it already had.
  if (auto args = configuration::main_browser_args(app.context->configuration.windows)) spec.browser_args = {*args};
  return spec;
}

platform::WindowSpec instance_window_spec(const App& app, InstanceId id, std::string_view host) {
  platform::WindowSpec spec;
  spec.label = window_label(id);
  spec.page = "index.html";
  spec.title = cloud_title(host);
  spec.inner_size = INSTANCE_WINDOW_SIZE;
  spec = with_main_browser_args(app, std::move(spec));
  spec.data_store = data_store_id(id);
  if (!host.empty()) spec.init_script = server_seed_script(host);
  spec.title_bar = platform::TitleBar::overlay;
  spec.window_buttons = WINDOW_BUTTONS;
  spec.navigation_gestures = true;
  return spec;
}

void open_cloud(App& app, InstanceId id) {
  const std::string label = window_label(id);
  if (app.platform.window_exists(label)) {
    (void)app.platform.show(label);
    (void)app.platform.focus(label);
    return;
  }
  const std::string host = host_of(app.clouds, id);
  // A window that cannot be created is dropped silently; a created one is shown and focused by default.
  (void)app.platform.create_window(instance_window_spec(app, id, host));
}

void new_cloud_window(App& app) {
  // The id is taken before the window opens, so a window that fails to open still uses it up.
  InstanceId id = take_next_id(app.clouds, app.config_directory());
  open_cloud(app, id);
}

std::optional<std::string> ensure_principal_window(App& app) {
  InstanceId id = principal_index(app.clouds);
  open_cloud(app, id);
  std::string label = window_label(id);
  // open_cloud does not report a failed creation, so existence is tested afterwards.
  if (!app.platform.window_exists(label)) return std::nullopt;
  return label;
}

std::optional<std::string> ensure_last_window(App& app) {
  // The last focused window may have been closed since, hence the test and the fallback.
  std::string label = window_label(LAST_FOCUSED.load());
  if (app.platform.window_exists(label)) {
    (void)app.platform.show(label);
    (void)app.platform.focus(label);
    return label;
  }
  return ensure_principal_window(app);
}

std::optional<std::string> focused_cloud_window(App& app) {
  for (const std::string& label : app.platform.window_labels()) {
    if (!window_index(label)) continue;
    // A failed focus query counts as not focused, and the search goes on.
    if (app.platform.is_focused(label).value_or(false)) return label;
  }
  return std::nullopt;
}

}  // namespace kelvo::shell
