// The application handle every shell operation receives: the platform, the shared state records, the
// configuration and the page bridge's commands.
#pragma once

#include <optional>

#include "app_configuration.hpp"
#include "platform/platform.hpp"
#include "shell/commands.hpp"
#include "shell/dropped_files.hpp"
#include "shell/state.hpp"
#include "shell/state_files.hpp"
#include "shell/updater.hpp"

namespace kelvo::shell {

struct App {
  explicit App(platform::Platform& desktop) : platform(desktop) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Platform& platform;
  CommandDispatcher commands;
  // Set once, by start-up, when the configuration thread has finished; read-only afterwards.
  std::optional<configuration::AppContext> context;

  // The five shared records. They live as long as the handle; the setup hook fills in, in this order, what
  // the state files kept, before any window exists.
  Clouds clouds;
  DeepLinkState links;
  AvatarState avatar;
  MobileView mobile_view;
  TrayState tray;

  // How update checks reach the network and the disk; set by the setup hook.
  std::optional<Updater> updater;
  // Parts of dropped files handed to pages and not read yet.
  HandedFiles handed_files;

  // The per-user configuration directory of the state files; absent when it cannot be determined.
  ConfigDirectory config_directory() const {
    auto path = platform.config_dir();
    return ConfigDirectory{path ? std::optional(path.value()) : std::nullopt};
  }
};

}  // namespace kelvo::shell
