// The application menu bar of the instance windows: the web client's main screens, editing, view and
// window commands, and "Instances" built from the registry. Rebuilt whenever the registry's list or its
// principal instance changes; the `mobile-view` check item keeps its mark across rebuilds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view NEW_CHAT_ITEM = "new-chat";
inline constexpr std::string_view SEARCH_ITEM = "search";
inline constexpr std::string_view TASKS_ITEM = "tasks";
inline constexpr std::string_view COPY_PAGE_URL_ITEM = "copy-page-url";
inline constexpr std::string_view REFRESH_PAGE_ITEM = "refresh-page";
inline constexpr std::string_view DEVTOOLS_ITEM = "devtools";
inline constexpr std::string_view CLOUD_NEW_ITEM = "cloud-new";
// Instance items: the prefix followed by the instance id in decimal.
inline constexpr std::string_view CLOUD_OPEN_PREFIX = "cloud-open:";
inline constexpr std::string_view PRINCIPAL_PREFIX = "principal:";
inline constexpr std::string_view CLOUD_FORGET_PREFIX = "cloud-forget:";

// Items of the neutral menu tree, for the menu bar and the status item's menu.
platform::MenuItem menu_item(std::string_view id, std::string text, std::optional<std::string> accelerator = std::nullopt);
platform::MenuItem check_menu_item(std::string_view id, std::string text, std::optional<bool> checked);
platform::MenuItem menu_separator();

// "Instances": one entry per host (the principal instance, else the lowest id), in id order.
platform::MenuItem cloud_submenu(const CloudRegistry& registry);
// The six menus of the bar, with the `MobileView` record's check item in "Affichage".
platform::Menu build_menu(App& app);
platform::AboutInfo about_info(const App& app);
// Builds and installs the menu bar; the setup hook fails with its error.
platform::Status install_menu(App& app);
// Installs a new menu bar in place of the old one; an error leaves the old one.
void rebuild_menu(App& app);

}  // namespace kelvo::shell
