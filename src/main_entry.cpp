#include "main_entry.hpp"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "resources/program_icon_128.hpp"
#include "resources/program_icon_32.hpp"
#include "shell/app.hpp"
#include "shell/dropped_files.hpp"
#include "shell/call_shortcuts.hpp"
#include "shell/events.hpp"
#include "shell/navigation.hpp"
#include "shell/permissions.hpp"
#include "shell/setup.hpp"
#include "shell/shell_commands.hpp"

namespace kelvo {

namespace {

struct ConfigurationJob {
  const ConfigurationBuilder* configure;
  std::optional<configuration::AppContext> result;
};

void* build_on_thread(void* data) {
  auto* job = static_cast<ConfigurationJob*>(data);
  try {
    job->result = (*job->configure)();
  } catch (...) {
    // Whatever the builder throws, start-up ends with its one line and status rather than an abort.
    job->result.reset();
  }
  return nullptr;
}

// The configuration is built on a thread of its own with an 8 MiB stack, which a generated builder may
// need, and joined. nullopt when the thread could not start (`started` false) or the builder failed.
std::optional<configuration::AppContext> configure_on_big_stack(const ConfigurationBuilder& configure, bool& started) {
  ConfigurationJob job{&configure, std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  started = pthread_attr_init(&attributes) == 0 &&
            pthread_attr_setstacksize(&attributes, CONFIGURATION_STACK_SIZE) == 0 &&
            pthread_create(&thread, &attributes, build_on_thread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return std::nullopt;
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

platform::AppSettings settings_for(shell::App& app) {
  const configuration::AppContext& context = *app.context;
  platform::AppSettings settings;
  settings.name = context.configuration.product_name;
  settings.identifier = context.configuration.identifier;
  settings.version = context.configuration.version;
  if (!context.configuration.deep_link_schemes.empty()) settings.link_scheme = context.configuration.deep_link_schemes.front();
  // Window managers take 32 and 128 pixels; GTK leaves larger images out of the window's property anyway.
  settings.window_icons = {{resources::program_icon_32.begin(), resources::program_icon_32.end()},
                           {resources::program_icon_128.begin(), resources::program_icon_128.end()}};
  settings.assets = [&app](std::string_view path) -> std::optional<platform::Asset> {
    // A dropped file's address is served from the file, and never falls back to a page of the web client.
    if (path.starts_with(shell::HANDED_FILES_PATH)) return shell::serve_handed_file(app, path);
    auto served = app.context->assets.serve(path);
    if (!served) return std::nullopt;
    return platform::Asset{{served->bytes.begin(), served->bytes.end()}, std::move(served->content_type)};
  };
  // The compressed files stay in the program's file until a page asks for one again.
  settings.assets_quiet = [&app] { (void)app.context->assets.release_pages(); };
  return settings;
}

}  // namespace

configuration::AppContext build_configuration() {
  return configuration::build_context(generated::embedded_files(), generated::script_hashes());
}

int run_entry(platform::Platform& platform, const ConfigurationBuilder& configure) {
  shell::App app(platform);
  return run_app(app, configure);
}

int run_app(shell::App& app, const ConfigurationBuilder& configure) {
  platform::Platform& platform = app.platform;

  // Facilities, in this order: the navigation guard is in place before any window exists.
  if (auto guard = platform.add_navigation_plugin(std::string(shell::WEB_GUARD),
                                                   [&platform](std::string_view, const platform::Navigation& navigation) {
                                                     return shell::guard_navigation(platform, navigation);
                                                   });
      !guard) {
    std::fprintf(stderr, "kelvo: cannot build the %s plugin: %s\n", shell::WEB_GUARD.data(), guard.error().message.c_str());
    return EXIT_STARTUP_FAILED;
  }
  platform.add_deep_links();
  platform.add_global_shortcuts([&app](const platform::Shortcut& shortcut, platform::ShortcutState state) {
    shell::handle_call_shortcut(app, shortcut, state);
  });

  // Handlers, in this order; the run-event handler comes with the event loop.
  shell::add_shell_commands(app.commands);
  platform.set_command_handler([&app](const platform::CommandCall& call, platform::Responder respond) {
    // Facility commands run only where the permission set grants them.
    if (auto refusal = shell::refuse_call(call.window, call.command)) {
      respond(platform::CommandReply::failure(std::move(*refusal)));
      return true;
    }
    return app.commands.dispatch(app, call, std::move(respond));
  });
  platform.set_menu_handler([&app](std::string_view id) { shell::route_menu_event(app, id); });
  platform.set_page_load_handler([&app](std::string_view window, platform::PageLoad load) {
    shell::on_page_load(app, window, load);
  });
  platform.set_setup_hook([&app] { return shell::run_setup(app); });
  platform.set_window_event_handler([&app](std::string_view window, const platform::WindowEvent& event) {
    return shell::on_window_event(app, window, event);
  });

  bool started = false;
  app.context = configure_on_big_stack(configure, started);
  if (!started) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return EXIT_STARTUP_FAILED;
  }
  if (!app.context) {
    std::fputs("kelvo: the generated configuration failed during its creation\n", stderr);
    return EXIT_STARTUP_FAILED;
  }

  if (auto built = platform.build(settings_for(app)); !built) {
    std::fprintf(stderr, "kelvo: cannot build the application: %s\n", built.error().message.c_str());
    return EXIT_STARTUP_FAILED;
  }

  auto status = platform.run([&app](platform::RunEvent event) { shell::on_run_event(app, event); });
  if (!status) {
    std::fprintf(stderr, "kelvo: start-up failed: %s\n", status.error().message.c_str());
    return EXIT_STARTUP_FAILED;
  }
  return status.value();
}

}  // namespace kelvo
