/*
 * Checks how labels, instance ids and data stores map to one another, and how the shell opens,
 * shows and chooses instance windows. The mappings are called directly. The InstanceWindows tests
 * prepare the shell's folder or its platform, start the shell, then act on its app and read the
 * windows and calls the recording platform kept. Preparation has to come before the start, which
 * reads it.
 */
#include "shell/windows.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/call_panel.hpp"
#include "shell/registry.hpp"
#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;

struct LabelCase {
  std::string_view label;
  std::optional<InstanceId> id;
};

TEST(WindowIndex, ReadsInstanceLabels) {
  // After "cloud-" comes an unsigned 32-bit number: a plus sign and leading zeros are accepted, a
  // minus sign or trailing text is not. 4294967295 is the largest id, and one more gives no id
  // instead of wrapping to 0. Several labels can therefore mean the same instance.
  const LabelCase cases[] = {
      {"main", 0},          {"cloud-7", 7},           {"cloud-+7", 7},
      {"cloud-007", 7},     {"cloud-0", 0},           {"cloud-4294967295", 4294967295u},
      {"cloud-", std::nullopt}, {"cloud--7", std::nullopt}, {"cloud-4294967296", std::nullopt},
      {"cloud-+", std::nullopt}, {"cloud-7x", std::nullopt}, {"call", std::nullopt},
      {"Main", std::nullopt},  {"mainx", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& [label, id] : cases) EXPECT_EQ(window_index(label), id) << label;
}

// Holds from id to label and back, but not the other way: "cloud-0" reads as 0, while 0 is written
// as "main".
TEST(WindowLabel, RoundTripsThroughWindowIndex) {
  for (InstanceId id : {0u, 1u, 12u, 4294967295u}) EXPECT_EQ(window_index(window_label(id)), id);
  EXPECT_EQ(window_label(0), "main");
  EXPECT_EQ(window_label(12), "cloud-12");
}

TEST(DataStoreId, DefaultForZeroOwnStoreOtherwise) {
  EXPECT_EQ(data_store_id(0), std::nullopt);
  platform::DataStoreId three{3};
  EXPECT_EQ(data_store_id(3), three);
  // The id fills the first four bytes, lowest byte first, and the rest are zero: 0x01020304
  // becomes 04 03 02 01. Another byte order would point an instance at a different store.
  platform::DataStoreId big{0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(data_store_id(0x01020304), big);
}

// The JSON value the shell wrote into a filled script template: the text after its last ")(".
nlohmann::json filled_args(const std::string& script) {
  // Searches from the end because the script's body may contain the same characters earlier. With
  // ")(" at 10 and ");" at 20, the JSON is the 8 characters from 12.
  auto open = script.rfind(")(");
  auto close = script.rfind(");");
  // Gives a JSON null, which equals none of the expected objects, so the comparison fails in the
  // test.
  if (open == std::string::npos || close == std::string::npos || close < open) return nullptr;
  return nlohmann::json::parse(script.substr(open + 2, close - open - 2));
}

TEST(ServerSeedScript, HostIsAlwaysAJsonStringLiteral) {
  EXPECT_EQ(filled_args(server_seed_script("api.beta")), (nlohmann::json{{"server", "https://api.beta"}}));
  // Quotes, backslashes, line breaks and a closing script tag stay inside the string.
  std::string host = "a\"b\\c\n');alert(1)//</script>é";
  std::string script = server_seed_script(host);
  // Compares the parsed value, so the shell may escape characters in whatever way it likes as long
  // as the host comes back unchanged.
  EXPECT_EQ(filled_args(script), (nlohmann::json{{"server", "https://" + host}}));
  EXPECT_EQ(script.find("__KELVO_ARGS__"), std::string::npos);
  EXPECT_NE(script.find("localStorage.setItem('kelvo.server'"), std::string::npos);
}

class InstanceWindows : public ::testing::Test {
 protected:
  // Left for each test to call, so that it can first write files or arrange failures.
  void start() { shell.start(); }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(InstanceWindows, NewWindowOfAKnownInstance) {
  // One instance per line: the id, a tab, the host.
  shell.dir.write("clouds", "5\tapi.gamma\n");
  start();
  open_cloud(*shell.app, 5);
  const auto& spec = platform.windows.at("cloud-5").spec;
  EXPECT_EQ(spec.page, "index.html");
  // The title drops the "api." of the host, while the script below receives the host whole.
  EXPECT_EQ(spec.title, "Kelvo — gamma");
  EXPECT_EQ(spec.inner_size, (platform::LogicalSize{1280, 800}));
  EXPECT_THAT(spec.browser_args,
              ElementsAre("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,"
                          "msSpeechRecognitionServiceUseCetoService"));
  EXPECT_EQ(spec.data_store, data_store_id(5));
  EXPECT_EQ(spec.init_script, server_seed_script("api.gamma"));
  EXPECT_EQ(spec.title_bar, platform::TitleBar::overlay);
  EXPECT_EQ(spec.window_buttons, (platform::LogicalPosition{16, 24}));
  EXPECT_TRUE(spec.navigation_gestures);
  EXPECT_TRUE(spec.visible);
}

// An id with no registry entry still gets a window, with the plain title and no script to set a
// server.
TEST_F(InstanceWindows, UnknownInstanceOpensWithoutServer) {
  start();
  open_cloud(*shell.app, 9);
  const auto& spec = platform.windows.at("cloud-9").spec;
  EXPECT_EQ(spec.title, "Kelvo");
  EXPECT_EQ(spec.init_script, std::nullopt);
}

TEST_F(InstanceWindows, WithoutDeclaredArgumentsWindowsGetNone) {
  shell.start([] {
    auto context = build_configuration();
    // New windows take their browser arguments from the first configured window; with none
    // declared there, they get an empty list.
    context.configuration.windows.front().additional_browser_args.reset();
    return context;
  });
  open_cloud(*shell.app, 2);
  EXPECT_TRUE(platform.windows.at("cloud-2").spec.browser_args.empty());
}

TEST_F(InstanceWindows, OpeningAHiddenWindowShowsThenFocusesAndCreatesNothing) {
  start();
  platform.windows.at("main").visible = false;
  platform.calls.clear();
  open_cloud(*shell.app, 0);
  // The whole list is compared, so the order counts and a create call would fail the test.
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main"));
}

TEST_F(InstanceWindows, NewWindowsTakeConsecutiveIdsAndPersistTheNext) {
  start();
  new_cloud_window(*shell.app);
  new_cloud_window(*shell.app);
  EXPECT_THAT(platform.window_order, ElementsAre("main", "cloud-1", "cloud-2"));
  // Holds the first unused id: 3, after windows 1 and 2.
  EXPECT_EQ(shell.dir.read("next"), "3");
  // No registry entry until the page reports its server.
  EXPECT_TRUE(shell.app->clouds.registry.get().clouds.empty());
  EXPECT_EQ(platform.windows.at("cloud-2").spec.title, "Kelvo");
}

TEST_F(InstanceWindows, LastWindowFallsBackToThePrincipal) {
  shell.dir.write("clouds", "2\tbeta\n");
  shell.dir.write("principal", "2");
  start();
  platform.focus_only("cloud-2");
  new_cloud_window(*shell.app);  // cloud-3
  platform.focus_only("cloud-3");
  platform.calls.clear();
  // The last focused window wins over the principal, cloud-2, while it exists.
  EXPECT_EQ(ensure_last_window(*shell.app), "cloud-3");
  EXPECT_THAT(platform.calls, ElementsAre("show cloud-3", "focus cloud-3"));
  // Once the last focused window is gone, the principal window comes forward (opened when needed).
  ASSERT_TRUE(platform.destroy("cloud-3"));
  ASSERT_TRUE(platform.destroy("cloud-2"));
  // Both windows are gone by now, so the principal is created anew from its stored id.
  EXPECT_EQ(ensure_last_window(*shell.app), "cloud-2");
  EXPECT_TRUE(platform.window_exists("cloud-2"));
}

TEST_F(InstanceWindows, FocusedWindowIsNeverTheCallPanel) {
  start();
  on_principal_signed_in(*shell.app, true);
  ASSERT_TRUE(platform.window_exists(CALL_LABEL));
  platform.focus_only("call");
  // Focus on the panel gives no window at all, not the instance window that had it before.
  EXPECT_EQ(focused_cloud_window(*shell.app), std::nullopt);
  platform.focus_only("main");
  EXPECT_EQ(focused_cloud_window(*shell.app), "main");
}

TEST_F(InstanceWindows, PrincipalWindowIsReturnedOnlyWhenItExists) {
  // Set before the start, which would otherwise create the window. It still applies when
  // ensure_principal_window tries, so callers must expect an empty result.
  platform.fail_create = {"main"};
  start();
  EXPECT_EQ(ensure_principal_window(*shell.app), std::nullopt);
}

}  // namespace
}  // namespace kelvo::shell
