// The process entry's logic, kept in the shell library so tests run it against the platform double.
#pragma once

#include <functional>

#include "app_configuration.hpp"
#include "platform/platform.hpp"

namespace kelvo {

// Exit status when the configuration or the application cannot be built or the setup hook fails.
inline constexpr int EXIT_STARTUP_FAILED = 101;
inline constexpr std::size_t CONFIGURATION_STACK_SIZE = 8 * 1024 * 1024;

using ConfigurationBuilder = std::function<configuration::AppContext()>;

// The generated configuration with the embedded web-client files.
configuration::AppContext build_configuration();

namespace shell {
struct App;
}

// Assembles the application on its platform, builds the configuration on its own thread, builds the
// application and runs the event loop. Returns the process's exit status.
// `app` outlives the event loop: handlers keep it.
int run_app(shell::App& app, const ConfigurationBuilder& configure = build_configuration);

// The process entry: run_app on a new application handle.
int run_entry(platform::Platform& platform, const ConfigurationBuilder& configure = build_configuration);

}  // namespace kelvo
