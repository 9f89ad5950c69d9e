#include "shell/events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using platform::PageLoad;
using platform::WindowEventKind;
using platform::WindowEventReply;

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    platform::WindowSpec panel;
    panel.label = "call";
    ASSERT_TRUE(platform.create_window(panel));
  }
  DeepLinkState& links() { return shell.app->state.get<DeepLinkState>(); }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(Events, CloseButtonHidesInstanceWindowsOnly) {
  platform.calls.clear();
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
  EXPECT_EQ(LAST_FOCUSED.load(), 4u);
  platform.focus_only("call");
  EXPECT_EQ(LAST_FOCUSED.load(), 4u);
}

TEST_F(Events, PageLoadsKeepReadyInStep) {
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
  EXPECT_FALSE(links().principal_ready);
  EXPECT_THAT(links().ready.get(), ElementsAre(4u));
}

TEST_F(Events, ReopenBringsTheLastWindowForward) {
  platform.window_event("main", WindowEventKind::close_requested);
  platform.calls.clear();
  platform.run_event(platform::RunEvent::reopen);
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main", "show main", "focus main"));
  EXPECT_TRUE(platform.windows.at("main").visible);
}

}  // namespace
}  // namespace kelvo::shell
