// Instance windows: their labels, how one is built, and the operations that find a window and bring
// it forward (always show, then focus).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view CLOUD_LABEL_PREFIX = "cloud-";
inline constexpr platform::LogicalSize INSTANCE_WINDOW_SIZE{1280, 800};
inline constexpr platform::LogicalPosition WINDOW_BUTTONS{16, 24};

// "main" for 0, "cloud-" followed by the id otherwise.
std::string window_label(InstanceId id);
// The instance id of a window label; absent for labels of other windows (the call panel among them).
std::optional<InstanceId> window_index(std::string_view label);

// Instance 0 keeps the default store; instance n its own: n as 32-bit little-endian, then 12 zeros.
std::optional<platform::DataStoreId> data_store_id(InstanceId id);

// Seeds the storage key `kelvo.server` with "https://" + host before any page script runs.
std::string server_seed_script(std::string_view host);

// The additional browser arguments of the declared window `main`, copied onto a window being built.
platform::WindowSpec with_main_browser_args(const App& app, platform::WindowSpec spec);

// Everything a new window of instance `id` with this host is built with.
platform::WindowSpec instance_window_spec(const App& app, InstanceId id, std::string_view host);

// Shows and focuses the instance's window, creating it first when it does not exist.
void open_cloud(App& app, InstanceId id);
// Takes the next free id, persists the one after it, opens a window for it.
void new_cloud_window(App& app);
// Opens or shows the principal instance's window; its label when it exists now.
std::optional<std::string> ensure_principal_window(App& app);
// Shows and focuses the window of LAST_FOCUSED, or else falls back to the principal window.
std::optional<std::string> ensure_last_window(App& app);
// The instance window that has the keyboard focus, if any. No side effect.
std::optional<std::string> focused_cloud_window(App& app);

}  // namespace kelvo::shell
