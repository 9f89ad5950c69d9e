/*
 * Checks the life of the `call` panel window: built when the principal instance signs in,
 * destroyed when it signs out, and rebuilt when another instance becomes principal. A rebuild
 * takes two stages, since the old window is destroyed from a posted task and the new one is
 * created only once its `destroyed` event arrives. The tests drive those stages by hand with
 * run_posted() and window_event(), and CALL_REBUILD marks the time between them. Expected results
 * are read from the windows and the ordered call log of the recording platform.
 */
#include "shell/call_panel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scripts/signed_in_check.hpp"
#include "shell/call_shortcuts.hpp"
#include "shell/registry.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using platform::ShortcutState;
using platform::WindowEventKind;

// The recording platform logs a shortcut by its numeric id, so the expected call texts are
// assembled from these strings.
const std::string TEXT_ID = std::to_string(TEXT_CALL_SHORTCUT.id());
const std::string VOICE_ID = std::to_string(VOICE_CALL_SHORTCUT.id());

class CallPanel : public ::testing::Test {
 protected:
  void start() {
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
  }
  // The principal page reports its sign-in: the panel is built then.
  void start_signed_in() {
    start();
    on_principal_signed_in(*shell.app, true);
  }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(CallPanel, NoneWhileSignedOutThenBuiltHiddenOnThePrincipalsStore) {
  start();
  EXPECT_FALSE(platform.window_exists("call"));
  on_principal_signed_in(*shell.app, true);
  ASSERT_TRUE(platform.window_exists("call"));
  const auto& spec = platform.windows.at("call").spec;
  EXPECT_EQ(spec.page, "index.html#call");
  EXPECT_EQ(spec.inner_size, (platform::LogicalSize{680, 220}));
  EXPECT_FALSE(spec.visible);
  // The specification and the window's live state are checked separately: the first is what was
  // asked for at creation, the second changes as the panel is shown and hidden.
  EXPECT_FALSE(platform.windows.at("call").visible);
  EXPECT_EQ(spec.data_store, std::nullopt);  // instance 0 shares the default store with `main`
  EXPECT_EQ(spec.browser_args, platform.windows.at("main").spec.browser_args);
  EXPECT_EQ(spec.shares_process_with, "main");
  EXPECT_TRUE(platform.panels.contains("call"));
}

TEST_F(CallPanel, PrincipalInstanceGivesItsStore) {
  // Both files must exist before the shell starts, so that instance 3 is already the principal
  // when the sign-in builds the panel.
  shell.dir.write("clouds", "3\tapi.gamma\n");
  shell.dir.write("principal", "3");
  start_signed_in();
  auto store = platform.windows.at("call").spec.data_store;
  ASSERT_TRUE(store);
  EXPECT_EQ(*store, data_store_id(3));
  // The store id begins with the instance number as four little-endian bytes, so 3 gives 3, 0, 0,
  // 0.
  EXPECT_THAT(std::vector(store->begin(), store->begin() + 4), ElementsAre(3, 0, 0, 0));
  EXPECT_EQ(platform.windows.at("call").spec.shares_process_with, "cloud-3");
}

TEST_F(CallPanel, ShortcutsAndPanelFollowThePrincipalsSignIn) {
  start();
  // Drops the calls made by start-up, so that the exact list below holds only what the sign-in
  // causes.
  platform.calls.clear();
  on_principal_signed_in(*shell.app, true);
  EXPECT_TRUE(shell.app->tray.signed_in);
  // The panel is built before the shortcuts that open it are registered.
  EXPECT_THAT(platform.calls, ElementsAre("create_window call", "make_panel call", "register_shortcut " + TEXT_ID,
                                          "register_shortcut " + VOICE_ID));
  // Reported again (each load of the page reports it), nothing is built twice.
  platform.calls.clear();
  on_principal_signed_in(*shell.app, true);
  EXPECT_TRUE(platform.calls_starting("create_window").empty());

  // Text shown; the voice shortcut hides it; pressed again it opens in voice mode.
  platform.shortcut(TEXT_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_TRUE(platform.windows.at("call").visible);
  // A visible panel is hidden by either shortcut, so this press does not switch it from text to
  // voice.
  platform.shortcut(VOICE_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_FALSE(platform.windows.at("call").visible);
  platform.shortcut(VOICE_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_EQ(platform.evaluated("call").back(), call_opener_script(true));
  EXPECT_TRUE(platform.windows.at("call").visible);

  platform.calls.clear();
  on_principal_signed_in(*shell.app, false);
  EXPECT_FALSE(shell.app->tray.signed_in);
  // Signed out, the panel is destroyed: its page holds memory and nothing can open it.
  EXPECT_THAT(platform.calls,
              ElementsAre("unregister_shortcut " + TEXT_ID, "unregister_shortcut " + VOICE_ID, "destroy call"));
  EXPECT_FALSE(platform.window_exists("call"));
  // The event that follows the destruction must not bring the panel back, because no rebuild was
  // asked for.
  platform.window_event("call", WindowEventKind::destroyed);
  EXPECT_FALSE(platform.window_exists("call"));
}

TEST_F(CallPanel, SignedOutWithoutPanelOnlyUnregisters) {
  start();
  platform.calls.clear();
  on_principal_signed_in(*shell.app, false);
  // The shortcuts are unregistered even though no sign-in registered them, and no destroy call is
  // made for a panel that does not exist.
  EXPECT_THAT(platform.calls, ElementsAre("unregister_shortcut " + TEXT_ID, "unregister_shortcut " + VOICE_ID));
}

TEST_F(CallPanel, ChangeOfPrincipalRebuildsThePanelOnTheNewStore) {
  start_signed_in();
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 3));
  rebuild_call_window(*shell.app);
  EXPECT_TRUE(platform.window_exists("call"));  // nothing happens off the event loop
  // Runs the posted half of the rebuild, which destroys the old panel. The same label is used
  // again, so the new window has to wait for the `destroyed` event sent below.
  platform.run_posted();
  EXPECT_FALSE(platform.window_exists("call"));
  platform.window_event("call", WindowEventKind::destroyed);
  ASSERT_TRUE(platform.window_exists("call"));
  EXPECT_EQ(platform.windows.at("call").spec.data_store, data_store_id(3));
  // The data store follows the principal's number alone, whereas sharing a process needs an open
  // window of that instance.
  EXPECT_EQ(platform.windows.at("call").spec.shares_process_with, std::nullopt);  // instance 3 has no window
  EXPECT_FALSE(platform.windows.at("call").visible);
  // The completed rebuild has cleared its mark, so a later `destroyed` event counts as a plain
  // destruction.
  EXPECT_FALSE(CALL_REBUILD);
}

TEST_F(CallPanel, RebuiltInTheProcessOfTheNewPrincipalsWindow) {
  start_signed_in();
  // Unlike in the previous test, instance 3 has a window here, so the new panel can join its
  // process.
  open_cloud(*shell.app, 3);
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 3));
  rebuild_call_window(*shell.app);
  platform.run_posted();
  platform.window_event("call", WindowEventKind::destroyed);
  ASSERT_TRUE(platform.window_exists("call"));
  EXPECT_EQ(platform.windows.at("call").spec.shares_process_with, "cloud-3");
  EXPECT_EQ(platform.windows.at("call").spec.data_store, data_store_id(3));
}

TEST_F(CallPanel, APanelDestroyedWithoutRebuildStaysGone) {
  start_signed_in();
  // Destroyed directly, without rebuild_call_window(), so CALL_REBUILD is not set and the event
  // creates nothing.
  ASSERT_TRUE(platform.destroy("call"));
  platform.window_event("call", WindowEventKind::destroyed);
  EXPECT_FALSE(platform.window_exists("call"));
  // The next change of principal builds it again while signed in.
  rebuild_call_window(*shell.app);
  // With no old panel to destroy, the posted task builds the new one at once and no `destroyed`
  // event is needed.
  platform.run_posted();
  EXPECT_TRUE(platform.window_exists("call"));
}

TEST_F(CallPanel, SignedOutAChangeOfPrincipalBuildsNoPanel) {
  start();
  rebuild_call_window(*shell.app);
  // The posted task does run, but being signed out it has nothing to build.
  platform.run_posted();
  EXPECT_FALSE(platform.window_exists("call"));
}

TEST_F(CallPanel, SigningOutDuringARebuildLeavesNoPanel) {
  start_signed_in();
  rebuild_call_window(*shell.app);
  platform.run_posted();
  // The old panel is gone and its `destroyed` event is still to come: the sign-out below falls
  // exactly between the two stages. It must cancel the pending rebuild, or the event would create
  // a panel for a signed-out user.
  ASSERT_TRUE(CALL_REBUILD);
  on_principal_signed_in(*shell.app, false);
  platform.window_event("call", WindowEventKind::destroyed);
  EXPECT_FALSE(platform.window_exists("call"));
  EXPECT_FALSE(CALL_REBUILD);
}

TEST_F(CallPanel, AFailedBuildLeavesNoPanelAndTheNextChangeTriesAgain) {
  // Set before the sign-in, because that is when the panel's creation is attempted.
  shell.platform.fail_create = {"call"};
  start_signed_in();
  EXPECT_FALSE(platform.window_exists("call"));
  platform.shortcut(TEXT_CALL_SHORTCUT, ShortcutState::pressed);
  // Signed in but without a panel, a shortcut press runs no script.
  EXPECT_TRUE(platform.evaluated("call").empty());
  shell.platform.fail_create.clear();
  rebuild_call_window(*shell.app);
  platform.run_posted();
  EXPECT_TRUE(platform.window_exists("call"));
}

TEST_F(CallPanel, ANewPrincipalWithAWindowIsAskedWhetherItIsSignedIn) {
  start();
  open_cloud(*shell.app, 3);
  on_principal_signed_in(*shell.app, true);
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 3));
  platform.calls.clear();
  follow_principal_change(*shell.app);
  EXPECT_TRUE(platform.calls.empty());  // everything waits for the event loop
  platform.run_posted();
  // The new principal's own page is asked, since the sign-in known so far was reported by the
  // previous one. Until it answers, the tray keeps its state, but the old panel is already being
  // destroyed.
  EXPECT_THAT(platform.evaluated("cloud-3"), ElementsAre(std::string(scripts::signed_in_check)));
  EXPECT_TRUE(shell.app->tray.signed_in);  // the page's answer decides
  EXPECT_THAT(platform.calls_starting("destroy"), ElementsAre("destroy call"));
}

TEST_F(CallPanel, ANewPrincipalWhosePageIsUnloadedSignsOutUntilItLoads) {
  start();
  open_cloud(*shell.app, 3);
  on_principal_signed_in(*shell.app, true);
  // Closing this window unloads its page but keeps the window, so a window alone does not prove
  // that a page can answer.
  platform.window_event("cloud-3", WindowEventKind::close_requested);
  ASSERT_TRUE(platform.windows.at("cloud-3").unloaded);
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 3));
  follow_principal_change(*shell.app);
  platform.run_posted();
  EXPECT_FALSE(shell.app->tray.signed_in);
  EXPECT_THAT(platform.calls_starting("unregister_shortcut"),
              ElementsAre("unregister_shortcut " + TEXT_ID, "unregister_shortcut " + VOICE_ID));
}

TEST_F(CallPanel, ANewPrincipalWithoutWindowSignsOut) {
  start();
  on_principal_signed_in(*shell.app, true);
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 5));
  platform.calls.clear();
  follow_principal_change(*shell.app);
  platform.run_posted();
  EXPECT_FALSE(shell.app->tray.signed_in);
  EXPECT_THAT(platform.calls_starting("unregister_shortcut"),
              ElementsAre("unregister_shortcut " + TEXT_ID, "unregister_shortcut " + VOICE_ID));
  // Instance 5 has no window to ask, so the shell signs out directly instead of waiting for an
  // answer.
  EXPECT_TRUE(platform.evaluated("cloud-5").empty());
}

}  // namespace
}  // namespace kelvo::shell
