// A shell started on the recording platform with a fresh configuration directory.
#pragma once

#include <ctime>
#include <memory>

#include "main_entry.hpp"
#include "shell/app.hpp"
#include "shell/support/recording_platform.hpp"
#include "shell/support/temp_dir.hpp"

namespace kelvo::test {

struct StartedShell {
  TempDir dir;
  RecordingPlatform platform;
  std::unique_ptr<shell::App> app;
  int exit_status = -1;

  StartedShell() { platform.config_directory = dir.path(); }

  // Runs start-up to the end of the setup hook; state files written before stay as the user left them.
  StartedShell& start(const ConfigurationBuilder& configure = build_configuration) {
    shell::LAST_FOCUSED = 0;
    // No update check reaches the network from a test: the hour starts now. Update tests reset it.
    shell::LAST_UPDATE_CHECK = static_cast<std::uint64_t>(std::time(nullptr));
    app = std::make_unique<shell::App>(platform);
    exit_status = run_app(*app, configure);
    return *this;
  }
};

}  // namespace kelvo::test
