// The application handle every shell operation receives: the platform, the shared state records, the
// configuration and the page bridge's commands.
#pragma once

#include <optional>

#include "app_configuration.hpp"
#include "platform/platform.hpp"
#include "platform/state_registry.hpp"
#include "shell/commands.hpp"
#include "shell/state.hpp"
#include "shell/state_files.hpp"

namespace kelvo::shell {

struct App {
  explicit App(platform::Platform& desktop) : platform(desktop) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Platform& platform;
  platform::StateRegistry state;  // the five shared records, registered by the setup hook
  CommandDispatcher commands;
  // Set once, by start-up, when the configuration thread has finished; read-only afterwards.
  std::optional<configuration::AppContext> context;

  // The per-user configuration directory of the state files; absent when it cannot be determined.
  ConfigDirectory config_directory() const {
    auto path = platform.config_dir();
    return ConfigDirectory{path ? std::optional(path.value()) : std::nullopt};
  }
};

}  // namespace kelvo::shell
