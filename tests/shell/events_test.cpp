/*
 * Drives a started shell through a recording platform and checks how window, page and run events
 * change its state. A page is ready from the end of its load until its next load starts or its
 * window goes; work for a page that is not ready waits in a queue and is delivered after the
 * listener scripts. The first fixture uses the default registry, the second sets up two instances
 * to follow pages unloaded when their window closes. Tests clear the recorded calls before the
 * step they check, since starting and loading record calls too.
 */
#include "shell/events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/links.hpp"
#include "shell/page_script.hpp"
#include "shell/registry.hpp"
#include "shell/returns.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using platform::PageLoad;
using platform::WindowEventKind;
using platform::WindowEventReply;

// The platform reference points into the shell, so the shell must be declared first.
class Events : public ::testing::Test {
 protected:
  void SetUp() override { shell.start(); }
  // Gives the live state rather than a copy, so tests can queue work directly. It needs the app,
  // which exists once the shell has started.
  DeepLinkState& links() { return shell.app->links; }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(Events, CloseButtonHidesInstanceWindowsOnly) {
  platform.calls.clear();
  // The close is prevented and the window only hidden, so it can be shown again with its page. The
  // call panel is no instance window, and its close goes ahead.
  EXPECT_EQ(platform.window_event("main", WindowEventKind::close_requested), WindowEventReply::prevent);
  EXPECT_THAT(platform.calls, ElementsAre("hide main"));
  EXPECT_TRUE(platform.window_exists("main"));
  EXPECT_EQ(platform.window_event("call", WindowEventKind::close_requested), WindowEventReply::proceed);
}

TEST_F(Events, FocusOfAnInstanceWindowIsRemembered) {
  platform::WindowSpec other;
  other.label = "cloud-4";
  ASSERT_TRUE(platform.create_window(other));
  platform.focus_only("cloud-4");
  // The id comes from the label, "cloud-4" giving 4. Focusing the call panel next leaves it
  // unchanged, so the shell still knows which instance the user worked in.
  EXPECT_EQ(LAST_FOCUSED.load(), 4u);
  platform.focus_only("call");
  EXPECT_EQ(LAST_FOCUSED.load(), 4u);
}

TEST_F(Events, PageLoadsKeepReadyInStep) {
  // "main" is listed twice to show that a load start removes each entry of the window, not just
  // the first, and leaves other windows' entries alone.
  links().sso.with([](SsoReturns& sso) { sso.listeners = {"main", "cloud-2", "main"}; });
  platform.page_load("main", PageLoad::finished);
  EXPECT_THAT(links().ready.get(), ElementsAre(0u));
  EXPECT_TRUE(links().principal_ready);
  // A reload: the start removes the id and every SSO listener of the window; the end adds it again.
  platform.page_load("main", PageLoad::started);
  EXPECT_TRUE(links().ready.get().empty());
  EXPECT_THAT(links().sso.get().listeners, ElementsAre("cloud-2"));
  EXPECT_TRUE(links().principal_ready);  // never cleared
  platform.page_load("main", PageLoad::finished);
  platform.page_load("call", PageLoad::finished);
  // The call panel finished loading too but has no instance id, so only 0 is in the set.
  EXPECT_THAT(links().ready.get(), ElementsAre(0u));
  // A destroyed instance window leaves ready.
  platform.window_event("main", WindowEventKind::destroyed);
  EXPECT_TRUE(links().ready.get().empty());
}

TEST_F(Events, OnlyThePrincipalPageMarksPrincipalReady) {
  platform::WindowSpec other;
  other.label = "cloud-4";
  ASSERT_TRUE(platform.create_window(other));
  platform.page_load("cloud-4", PageLoad::finished);
  // Instance 4 is ready but is not the principal, so work meant for the principal page must go on
  // waiting.
  EXPECT_FALSE(links().principal_ready);
  EXPECT_THAT(links().ready.get(), ElementsAre(4u));
}

TEST_F(Events, LoadedPagesGetTheListenersThenTheirQueuedWork) {
  platform::WindowSpec other;
  other.label = "cloud-4";
  ASSERT_TRUE(platform.create_window(other));
  // Queues are keyed by instance id, so these two entries belong to the page of "cloud-4".
  links().auth_links.with([](auto& queued) { queued[4] = AuthLink{"beta.example", "s1"}; });
  links().hashes.with([](auto& queued) { queued[4] = "conv:k1"; });
  links().pending.set(PendingHash{"docs"});  // the principal page's, not this one's

  platform.page_load("cloud-4", PageLoad::started);
  // At the start of a load the new page is not there yet, so nothing is run and the queues stay
  // full.
  EXPECT_TRUE(platform.evaluated("cloud-4").empty());
  platform.page_load("cloud-4", PageLoad::finished);
  // The listeners wait for the events the bridge definition names, written in when the scripts were built.
  EXPECT_THAT(platform.evaluated("cloud-4"),
              ElementsAre(AllOf(HasSubstr("'set_signed_in'"), HasSubstr("'kelvo-session'")),
                          AllOf(HasSubstr("'set_avatar_icon'"), HasSubstr("'assistant-avatar'")),
                          AllOf(HasSubstr("'learn_cloud'"), HasSubstr("'kelvo-session'"), HasSubstr(R"(({"index":4}))")),
                          HasSubstr(R"({"cloud":"beta.example","secret":"s1","server":"https://beta.example","servers":["https://beta.example"]})"), HasSubstr(R"({"fragment":"conv:k1"})")));
  // Delivery empties both queues, which is what keeps the reload below from running the same work
  // again.
  EXPECT_TRUE(links().auth_links.get().empty());
  EXPECT_TRUE(links().hashes.get().empty());
  EXPECT_EQ(links().pending.get(), PendingDeepLink(PendingHash{"docs"}));

  // A reload injects the listeners again and delivers nothing twice.
  platform.page_load("cloud-4", PageLoad::started);
  platform.page_load("cloud-4", PageLoad::finished);
  // Five scripts from the first load, three listeners and two pieces of queued work, plus the
  // three listeners of the reload.
  EXPECT_EQ(platform.evaluated("cloud-4").size(), 8u);

  // The call panel gets the session marker only.
  platform.page_load("call", PageLoad::finished);
  EXPECT_THAT(platform.evaluated("call"), ElementsAre(HasSubstr("__kelvoSession")));
}

TEST_F(Events, PrincipalPageTakesThePendingLinkBeforeItsOwnQueue) {
  links().pending.set(PendingHash{"docs"});
  links().hashes.with([](auto& queued) { queued[0] = "tasks"; });
  platform.page_load("main", PageLoad::finished);
  auto scripts = platform.evaluated("main");
  // Positions 0 to 2 are the listener scripts, so the pending link is at 3 and the window's own
  // queued route at 4.
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_THAT(scripts[3], HasSubstr(R"({"fragment":"docs"})"));
  EXPECT_THAT(scripts[4], HasSubstr(R"({"fragment":"tasks"})"));  // set last, so it wins
  EXPECT_EQ(links().pending.get(), std::nullopt);
}

TEST_F(Events, PendingSignOnReturnGoesToAListeningPageOrIsKept) {
  links().pending.set(PendingSso{"sso_code=a"});
  platform.page_load("main", PageLoad::finished);
  // Just the listener scripts: no page listens for sign-on returns yet, so none is sent.
  EXPECT_EQ(platform.evaluated("main").size(), 3u);
  // The return has moved from the pending link to the sign-on state, together with the label of
  // the window it is for.
  EXPECT_EQ(links().sso.get().pending, (SsoReturn{"main", "sso_code=a"}));

  // Once the page listens (it asked for returns), the next pending return is sent as an event.
  EXPECT_EQ(platform.command("main", "take_sso_return", "{}").result_json, R"("sso_code=a")");
  links().pending.set(PendingSso{"sso_code=b"});
  // No load start comes first here: it would remove "main" from the listeners, and the return
  // would be kept instead of sent.
  platform.page_load("main", PageLoad::finished);
  EXPECT_THAT(platform.evaluated("main").back(),
              HasSubstr(R"({"detail":"sso_code=b","name":"kelvo-sso-return"})"));
  EXPECT_EQ(links().sso.get().pending, std::nullopt);
}

TEST_F(Events, GoToRunsInTheWindowTheUserWorksIn) {
  platform::WindowSpec other;
  other.label = "cloud-4";
  ASSERT_TRUE(platform.create_window(other));
  platform.page_load("cloud-4", PageLoad::finished);
  platform.focus_only("cloud-4");
  platform.calls.clear();
  go_to(*shell.app, "s1");
  // With the page ready and its window focused, the script runs first and the window is then
  // brought forward.
  EXPECT_THAT(platform.calls, ElementsAre("evaluate cloud-4 s1", "show cloud-4", "focus cloud-4"));

  // Nothing focused (the call panel in front): the last focused instance window is brought back first. Closed,
  // it let its page go: the command waits for the page to load again.
  platform.focus_only("call");
  // Closing hides the window and, as instance 4 is not the principal, unloads its page, so it is
  // no longer ready.
  platform.window_event("cloud-4", WindowEventKind::close_requested);
  platform.calls.clear();
  go_to(*shell.app, "s2");
  // No script is evaluated between these calls: the window is brought forward, but the command
  // stays queued.
  EXPECT_THAT(platform.calls, ElementsAre("show cloud-4", "focus cloud-4", "show cloud-4", "focus cloud-4"));
  platform.page_load("cloud-4", PageLoad::started);
  platform.page_load("cloud-4", PageLoad::finished);
  // The record also holds the listener scripts and the earlier "s1", so only the presence of "s2"
  // is checked.
  EXPECT_THAT(platform.evaluated("cloud-4"), Contains("s2"));
}

TEST(PageScripts, GenericBuildersWriteLiterals) {
  // Values go in as JSON literals, so quotes, backslashes and line breaks in them are escaped and
  // cannot end the string or the script early.
  EXPECT_THAT(set_hash_js("conv:abc"), HasSubstr(R"(({"fragment":"conv:abc"}))"));
  EXPECT_THAT(dispatch_js("kelvo-call", "a\"b\\c\nd"),
              HasSubstr(R"(({"detail":"a\"b\\c\nd","name":"kelvo-call"}))"));
}

TEST_F(Events, ReopenBringsTheLastWindowForward) {
  platform.window_event("main", WindowEventKind::close_requested);
  platform.calls.clear();
  platform.run_event(platform::RunEvent::reopen);
  // Closing had only hidden the window, so reopening shows the same one and creates none.
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main", "show main", "focus main"));
  EXPECT_TRUE(platform.windows.at("main").visible);
}

// Instances 0 (main) and 4 (cloud-4, beta.example), both windows loaded, instance `principal` the principal.
class HiddenPages : public ::testing::Test {
 protected:
  // The registry files are written before the shell starts, since it reads them then. Each line of
  // "clouds" is an id, a tab and a host.
  void start(InstanceId principal) {
    shell.dir.write("clouds", "0\talpha.example\n4\tbeta.example\n");
    shell.dir.write("principal", std::to_string(principal));
    shell.start();
    // Opens the instance that is not the principal, so that both windows exist whichever id was
    // given.
    open_cloud(*shell.app, principal == 0 ? 4 : 0);
    platform.page_load("main", PageLoad::finished);
    platform.page_load("cloud-4", PageLoad::finished);
    // Also empties what evaluated() reports, so the tests see only scripts run after this point.
    platform.calls.clear();
  }
  DeepLinkState& links() { return shell.app->links; }
  bool ready(InstanceId id) { return links().ready.get().contains(id); }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(HiddenPages, AClosedWindowUnloadsItsPageAndItsWorkWaitsUntilItIsShownAndLoaded) {
  start(0);
  links().sso.with([](SsoReturns& sso) { sso.listeners = {"cloud-4", "main"}; });
  EXPECT_EQ(platform.window_event("cloud-4", WindowEventKind::close_requested), WindowEventReply::prevent);
  // The window is hidden before its page is unloaded. Unloading also takes the instance out of the
  // ready set and its window out of the sign-on listeners, as a load start does.
  EXPECT_THAT(platform.calls, ElementsAre("hide cloud-4", "unload_page cloud-4"));
  EXPECT_TRUE(platform.window_exists("cloud-4"));
  EXPECT_FALSE(ready(4));
  EXPECT_THAT(links().sso.get().listeners, ElementsAre("main"));

  // A sign-in link for the instance is kept for its page, which loads again once its window is shown.
  platform.calls.clear();
  route_auth_link(*shell.app, AuthLink{"beta.example", "s1"});
  // The page is gone, so the secret cannot be handed over yet. Routing the link shows the window,
  // which ends the unloaded state.
  EXPECT_TRUE(platform.evaluated("cloud-4").empty());
  EXPECT_TRUE(platform.windows.at("cloud-4").visible);
  EXPECT_FALSE(platform.windows.at("cloud-4").unloaded);
  platform.page_load("cloud-4", PageLoad::started);
  platform.page_load("cloud-4", PageLoad::finished);
  // The sign-in script comes last, after the listeners, as on a first load.
  EXPECT_THAT(platform.evaluated("cloud-4").back(), HasSubstr(R"({"cloud":"beta.example","secret":"s1","server":"https://beta.example","servers":["https://beta.example"]})"));
  EXPECT_TRUE(ready(4));
}

TEST_F(HiddenPages, ThePrincipalPageIsKeptWhateverItsWindow) {
  start(4);
  platform.window_event("cloud-4", WindowEventKind::close_requested);
  platform.window_event("main", WindowEventKind::close_requested);
  // What counts is the principal's id, not the label: here "cloud-4" is only hidden, while "main"
  // loses its page.
  EXPECT_THAT(platform.calls, ElementsAre("hide cloud-4", "hide main", "unload_page main"));
  EXPECT_TRUE(ready(4));
  EXPECT_FALSE(ready(0));
}

TEST_F(HiddenPages, ALinkForAPrincipalChosenAmongClosedWindowsWaitsForItsPage) {
  start(0);
  // The window closes while instance 0 is still the principal, so its page is unloaded. Choosing
  // instance 4 first would have kept the page and left nothing to wait for.
  platform.window_event("cloud-4", WindowEventKind::close_requested);
  ASSERT_TRUE(set_principal_id(shell.app->clouds, shell.app->config_directory(), 4));
  platform.calls.clear();
  // The link names no instance, so it goes to the principal, now 4, whose window is shown while
  // the route waits for the load.
  receive_links(*shell.app, {"kelvo://node/conversation/k9"});
  EXPECT_TRUE(platform.evaluated("cloud-4").empty());
  EXPECT_TRUE(platform.windows.at("cloud-4").visible);
  platform.page_load("cloud-4", PageLoad::started);
  platform.page_load("cloud-4", PageLoad::finished);
  // The route is built from the link: "node/conversation/k9" becomes "conv:k9".
  EXPECT_THAT(platform.evaluated("cloud-4").back(), HasSubstr(R"({"fragment":"conv:k9"})"));
}

TEST_F(HiddenPages, APageWaitingForAConsentIsKeptUntilTheWaitEnds) {
  start(0);
  // An empty result means no error, so the wait for the consent has begun for this window.
  ASSERT_EQ(open_oauth(*shell.app, "cloud-4", "https://consent.example/authorize"), std::nullopt);
  platform.window_event("cloud-4", WindowEventKind::close_requested);
  // The close hides the window, but its page stays loaded and ready for the consent's answer.
  EXPECT_FALSE(platform.windows.at("cloud-4").unloaded);
  EXPECT_TRUE(ready(4));

  cancel_oauth_wait(*shell.app);
  // Shown again so that a second close can be tried: with the wait ended, the same event now
  // unloads the page.
  ASSERT_TRUE(platform.show("cloud-4"));
  platform.window_event("cloud-4", WindowEventKind::close_requested);
  EXPECT_TRUE(platform.windows.at("cloud-4").unloaded);
}

}  // namespace
}  // namespace kelvo::shell
