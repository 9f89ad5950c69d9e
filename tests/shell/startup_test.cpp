/*
 * Runs the shell's start-up on a recording platform and checks the order of assembly, the state it
 * begins with, the windows it opens and how it ends when a step fails. Files and platform failures
 * are set on StartedShell before start(), because start-up reads them while it runs. Cases where
 * the process itself must end, or where stderr is checked, run in child processes that pass their
 * outcome back as an exit code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "shell/registry.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo {
namespace {

using ::testing::ElementsAre;
using test::StartedShell;

TEST(Startup, RegistersFacilitiesThenHandlersThenBuildsAndRuns) {
  StartedShell shell;
  shell.start();
  EXPECT_EQ(shell.exit_status, 0);
  // Only the first 13 calls are compared, so later start-up work may grow freely. The menu, the
  // status item and the first window come after "run" because the setup hook makes them.
  std::vector<std::string> assembly(shell.platform.calls.begin(), shell.platform.calls.begin() + 13);
  EXPECT_THAT(assembly, ElementsAre("add_navigation_plugin web-guard", "add_deep_links",
                                    "add_global_shortcuts", "set_command_handler", "set_menu_handler",
                                    "set_page_load_handler", "set_setup_hook", "set_window_event_handler", "build",
                                    "run", "set_app_menu", "create_status_item", "create_window main"));
}

TEST(Startup, BuildsTheApplicationFromTheConfiguration) {
  StartedShell shell;
  shell.start();
  const auto& settings = *shell.platform.settings;
  EXPECT_EQ(settings.name, "Kelvo");
  EXPECT_EQ(settings.identifier, "com.tessaran.kelvo");
  EXPECT_EQ(settings.link_scheme, "kelvo");
  // The local origin serves the embedded web client, with the fallback to index.html.
  auto index = settings.assets("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html");
  // A path of the web client's own, not a file: it must yield the same bytes as the index.
  auto route = settings.assets("/call");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->bytes, index->bytes);
}

TEST(Startup, FirstStartOpensMainWithEmptyStateRecords) {
  StartedShell shell;
  shell.start();
  auto& app = *shell.app;
  EXPECT_EQ(app.clouds.registry.get(), (shell::CloudRegistry{{}, 1, 0}));
  EXPECT_EQ(shell::LAST_FOCUSED.load(), 0u);
  auto& links = app.links;
  EXPECT_TRUE(links.ready.get().empty());
  EXPECT_TRUE(links.hashes.get().empty());
  EXPECT_TRUE(links.auth_links.get().empty());
  EXPECT_FALSE(links.pending.get());
  EXPECT_FALSE(links.principal_ready);
  EXPECT_TRUE(app.avatar.by_instance.get().empty());
  EXPECT_FALSE(app.avatar.current.get());
  EXPECT_EQ(app.mobile_view.saved_size.get(), (shell::LogicalSize{1280, 800}));
  EXPECT_FALSE(app.tray.signed_in);
  // Signed out, there is no call panel yet: the principal page's sign-in builds it.
  EXPECT_THAT(shell.platform.window_order, ElementsAre("main"));
  // No state file is written by a start-up that changes nothing.
  EXPECT_THAT(shell.dir.names(), ElementsAre());
}

TEST(Startup, OpensThePrincipalInstanceInsteadOfMain) {
  StartedShell shell;
  shell.dir.write("clouds", "0\tapi.alpha\n4\tapi.beta\n");
  // The principal file names instance 4, so its window opens and main does not. The title shows
  // "beta", while the seed script receives the full "api.beta".
  shell.dir.write("principal", "4");
  shell.start();
  EXPECT_EQ(shell::LAST_FOCUSED.load(), 4u);
  EXPECT_THAT(shell.platform.window_order, ElementsAre("cloud-4"));
  const auto& spec = shell.platform.windows.at("cloud-4").spec;
  EXPECT_EQ(spec.title, "Kelvo — beta");
  EXPECT_EQ(spec.init_script, shell::server_seed_script("api.beta"));
}

TEST(Startup, WithoutHomeDirectoryStartsWithDefaults) {
  StartedShell shell;
  // Stands for a system that gives no configuration directory at all, so there is nothing to read
  // or save.
  shell.platform.config_directory.reset();
  shell.start();
  EXPECT_EQ(shell.exit_status, 0);
  EXPECT_THAT(shell.platform.window_order, ElementsAre("main"));
}

TEST(Startup, AWindowThatCannotBeCreatedIsNotAFailure) {
  StartedShell shell;
  shell.platform.fail_create = {"main", "call"};
  shell.start();
  EXPECT_EQ(shell.exit_status, 0);
  EXPECT_TRUE(shell.platform.windows.empty());
}

TEST(Startup, BuildsTheConfigurationOnAThreadWithAnEightMegabyteStack) {
  std::size_t stack = 0;
  bool on_main_thread = true;
  pthread_t main_thread = pthread_self();
  StartedShell shell;
  // The lambda runs on the thread that start() uses for the configuration and writes to locals
  // here. They may be read afterwards only because start() needs the returned configuration before
  // it can go on.
  shell.start([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    on_main_thread = pthread_equal(pthread_self(), main_thread);
    return build_configuration();
  });
  EXPECT_FALSE(on_main_thread);
  // At least, not exactly, since the system may give a thread more than it asked for.
  EXPECT_GE(stack, CONFIGURATION_STACK_SIZE);
}

// The exit paths run in child processes: each must end the process with 101 and one line on stderr.
class StartupExit : public ::testing::Test {
 protected:
  // Runs the test again in a fresh process instead of only forking, which matters because start()
  // creates threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupExit, ConfigurationFailureExitsWith101) {
  // Whatever is thrown, the message is the same: the exception's own text, such as "out of
  // memory", does not appear in it.
  const ConfigurationBuilder throwing[] = {
      []() -> configuration::AppContext { throw std::runtime_error("out of memory"); },
      []() -> configuration::AppContext { throw 42; },  // not a std::exception
      []() -> configuration::AppContext { throw "texte"; },
  };
  for (const auto& configure : throwing) {
    // The child exits with the status start() left, so 101 must come from the shell. The anchors
    // at both ends make any extra output on stderr fail the match.
    EXPECT_EXIT(
        {
          StartedShell shell;
          shell.start(configure);
          std::exit(shell.exit_status);
        },
        ::testing::ExitedWithCode(EXIT_STARTUP_FAILED), "^kelvo: the generated configuration failed during its creation\n$");
  }
}

// The application cannot be built, or its setup hook fails (here the status item cannot be built): no
// window opens.
TEST_F(StartupExit, BuildAndSetupFailuresExitWith101WithoutOpeningWindows) {
  struct Failure {
    std::optional<std::string> build, status_item;
    std::string line;
  };
  // Each row fails one stage: the build itself, or the setup hook that runs after it. The cause
  // given to the platform must reappear at the end of the line.
  const Failure failures[] = {
      {"no display", {}, "^kelvo: cannot build the application: no display\n$"},
      {{}, "no status area", "^kelvo: start-up failed: no status area\n$"},
  };
  for (const auto& failure : failures) {
    // If a window was opened the child exits with 1 instead, so a correct status alone is not
    // enough to pass.
    EXPECT_EXIT(
        {
          StartedShell shell;
          shell.platform.fail_build = failure.build;
          shell.platform.fail_status_item = failure.status_item;
          shell.start();
          std::exit(shell.platform.windows.empty() ? shell.exit_status : 1);
        },
        ::testing::ExitedWithCode(EXIT_STARTUP_FAILED), failure.line);
  }
}

// The configuration folder cannot be written: a new instance still opens, and one line says what
// could not be saved.
TEST_F(StartupExit, AnUnwritableConfigurationFolderIsReportedOnceAndTheShellCarriesOn) {
  test::TempDir home;
  home.write("config", "a file where the configuration folder should be");
  // This path is a plain file, so creating anything beneath it fails with "Not a directory".
  const auto folder = home.path() / "config";
  // The link names a server with no instance, so the shell asks first; accepting opens cloud-1.
  // Saving "next" is the first write to fail and gives the one line, and the learn_cloud that
  // follows must add no second. Exit code 2 means the dialog did not appear, 1 that the shell or
  // the window failed.
  EXPECT_EXIT(
      {
        StartedShell shell;
        shell.platform.config_directory = folder;
        shell.start();
        shell.platform.link_handler({"kelvo://auth/login?cloud=beta.example#secret=s1"});
        if (shell.platform.dialogs.size() != 1) std::exit(2);
        shell.platform.dialogs[0].second(true);
        shell.platform.command("cloud-1", "learn_cloud", R"({"index": 1, "server": "https://beta.example"})");
        std::exit(shell.exit_status == 0 && shell.platform.windows.contains("cloud-1") ? 0 : 1);
      },
      // The child process makes its own folder: the line is matched up to it.
      ::testing::ExitedWithCode(0), "^kelvo: cannot save /[^\n]*/config/next: Not a directory\n$");
}

}  // namespace
}  // namespace kelvo
