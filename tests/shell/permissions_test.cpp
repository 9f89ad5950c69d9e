/*
 * Checks which commands a page may call and which addresses the opener accepts, first through the
 * plain functions glob_matches, refuse_call and opener_allows, then through a started shell. The
 * last test sends commands as a page would and looks at both ends: the error in the reply and the
 * calls the platform recorded. A refusal is an exact text, compared in full, and std::nullopt
 * stands for no refusal.
 */
#include "shell/permissions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

// The pattern must cover the whole text, case included, and a star may stand for nothing:
// "cloud-*" takes "cloud-" but not "xcloud-1". For "*a*b" on "xaxxb" the stars take "x" and "xx";
// on "xaxxbx" the last "x" is left over and the match fails.
TEST(Globs, WholeTextStarMatchesAnyRunIncludingSlashes) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"cloud-*", "cloud-12", true}, {"cloud-*", "cloud-", true},   {"cloud-*", "xcloud-1", false},
      {"main", "main", true},        {"main", "main2", false},      {"main", "Main", false},
      {"https://*", "https://a/b/c?d", true}, {"https://*", "HTTPS://x", false}, {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbx", false},     {"", "", true},                {"*", "", true},
  };
  for (const auto& [pattern, text, matches] : cases) EXPECT_EQ(glob_matches(pattern, text), matches) << pattern << " ~ " << text;
}

// Two refusals are told apart: "not allowed by ACL" for a known command that the window lacks,
// "not found" for a name the set does not know, such as plugin:teleport|now, or plugin:window with
// no "|" part. The window matters as much as the command: start_dragging passes for cloud-12 and
// is refused for settings.
TEST(PermissionSet, FacilityCommandsRunOnlyWhereGranted) {
  struct Case {
    const char* window;
    const char* command;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"cloud-12", "plugin:window|start_dragging", std::nullopt},
      {"main", "plugin:window|internal_toggle_maximize", std::nullopt},
      {"call", "plugin:opener|open_url", std::nullopt},
      {"main", "plugin:app|version", std::nullopt},
      {"settings", "plugin:window|start_dragging", "Command plugin:window|start_dragging not allowed by ACL"},
      {"main", "plugin:clipboard|write_text", "Command plugin:clipboard|write_text not allowed by ACL"},
      {"main", "plugin:dialog|message", "Command plugin:dialog|message not allowed by ACL"},
      {"main", "plugin:updater|download_and_install", "Command plugin:updater|download_and_install not allowed by ACL"},
      {"main", "plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
      {"main", "plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"main", "plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
      {"main", "plugin:webview|create_webview_window", "Command plugin:webview|create_webview_window not allowed by ACL"},
      {"main", "plugin:teleport|now", "Command plugin:teleport|now not found"},
      {"main", "plugin:window", "Command plugin:window not found"},
      // The shell's own commands are not in the set: every page may call them.
      {"settings", "toggle_mobile_view", std::nullopt},
      {"call", "learn_cloud", std::nullopt},
  };
  for (const auto& [window, command, refusal] : cases) EXPECT_EQ(refuse_call(window, command), refusal) << window << " " << command;
}

TEST(PermissionSet, TheOpenerHandsOutSevenSchemes) {
  for (const char* url : {"https://kelvo.cloud/aide", "http://x", "mailto:a@b.c", "tel:+33123", "maps:q=Paris",
                          "geo:48.85,2.35", "sms:+33612"}) {
    EXPECT_TRUE(opener_allows(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "HTTPS://x", "Mailto:a@b.c", "ftp://x", "javascript:alert(1)",
                          "kelvo://tasks", "https:", " https://x", ""}) {
    EXPECT_FALSE(opener_allows(url)) << url;
  }
}

TEST(PermissionSet, ThePageGetsTheRefusalsAndTheDragRegionCommandsReachItsWindow) {
  test::StartedShell shell;
  shell.start();
  ASSERT_EQ(shell.exit_status, 0);
  auto& platform = shell.platform;
  platform.calls.clear();

  struct Case {
    const char* window;
    const char* command;
    const char* args;
    std::optional<std::string> error;
    const char* platform_call;  // nullptr: none
  };
  const Case cases[] = {
      {"main", "plugin:window|start_dragging", "{}", std::nullopt, "start_dragging main"},
      {"main", "plugin:window|internal_toggle_maximize", "{}", std::nullopt, "toggle_maximize main"},
      {"main", "plugin:clipboard|write_text", R"({"text":"x"})", "Command plugin:clipboard|write_text not allowed by ACL",
       nullptr},
      // Granted, but the shell does not implement it.
      {"main", "plugin:window|is_maximized", "{}", "Command plugin:window|is_maximized not found", nullptr},
  };
  for (const auto& [window, command, args, error, platform_call] : cases) {
    // Cleared per case: otherwise start_dragging from the first case would still be in the list
    // when a later case checks that there is none.
    platform.calls.clear();
    auto reply = platform.command(window, command, args);
    EXPECT_EQ(reply.error, error) << command;
    if (platform_call) {
      EXPECT_THAT(platform.calls, ::testing::Contains(std::string(platform_call))) << command;
    } else {
      EXPECT_THAT(platform.calls_starting("start_dragging"), ::testing::IsEmpty()) << command;
    }
  }
}

}  // namespace
}  // namespace kelvo::shell
