/*
 * Checks the two global shortcuts of the call panel, from key press to visible window. A table
 * test covers the pure decision made by call_shortcut_mode(). The fixture then signs in, so that
 * the panel exists, and sends presses through the recording platform to see the opener script run
 * and the panel shown or hidden. The last test checks how the chosen mode is written into that
 * script.
 */
#include "shell/call_shortcuts.hpp"

#include <gtest/gtest.h>

#include "shell/call_panel.hpp"
#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

using platform::Shortcut;
using platform::ShortcutState;

struct ShortcutCase {
  Shortcut shortcut;
  ShortcutState state;
  // The expected mode: false for text, true for voice, and no value when the event must be
  // ignored.
  std::optional<bool> voice;
};

TEST(CallShortcutMode, PressOfEitherShortcutOnly) {
  const auto ctrl_alt = platform::kControl | platform::kAlt;
  const ShortcutCase cases[] = {
      {{ctrl_alt, 'S'}, ShortcutState::pressed, false},
      {{ctrl_alt, 'V'}, ShortcutState::pressed, true},
      {{ctrl_alt, 'S'}, ShortcutState::released, std::nullopt},
      {{ctrl_alt, 'V'}, ShortcutState::released, std::nullopt},
      {{platform::kControl, 'S'}, ShortcutState::pressed, std::nullopt},
      {{ctrl_alt | platform::kShift, 'S'}, ShortcutState::pressed, std::nullopt},
      {{ctrl_alt, 'X'}, ShortcutState::pressed, std::nullopt},
      {{ctrl_alt, 's'}, ShortcutState::pressed, std::nullopt},
  };
  // Modifiers have to match exactly, so an added Shift or an absent Alt is refused, and the key is
  // compared with its case: 'S' matches but 's' does not.
  for (const auto& [shortcut, state, voice] : cases) {
    EXPECT_EQ(call_shortcut_mode(shortcut, state), voice)
        << int(shortcut.modifiers) << " " << shortcut.key << " " << int(state);
  }
}

class CallShortcutHandler : public ::testing::Test {
 protected:
  // Signed in: the panel exists.
  void SetUp() override {
    shell.start();
    on_principal_signed_in(*shell.app, true);
  }
  test::StartedShell shell;
};

TEST_F(CallShortcutHandler, PressTogglesThePanelAndReleaseDoesNothing) {
  ASSERT_FALSE(shell.platform.windows.at("call").visible);
  shell.platform.calls.clear();
  shell.platform.shortcut(TEXT_CALL_SHORTCUT, ShortcutState::pressed);
  shell.platform.shortcut(TEXT_CALL_SHORTCUT, ShortcutState::released);
  // Comparing the whole list also proves that the release ran no second script.
  EXPECT_EQ(shell.platform.evaluated("call"), std::vector{call_opener_script(false)});
  EXPECT_EQ(shell.platform.calls.back(), "show_panel call");
  // A second press of either shortcut hides it, whatever the mode; a third opens it in voice mode.
  shell.platform.shortcut(VOICE_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_EQ(shell.platform.calls.back(), "hide_panel call");
  shell.platform.shortcut(VOICE_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_EQ(shell.platform.evaluated("call").back(), call_opener_script(true));
  EXPECT_TRUE(shell.platform.windows.at("call").visible);
}

TEST_F(CallShortcutHandler, WithoutPanelNothingHappens) {
  // The user stays signed in, so only the absence of the window can stop the press.
  ASSERT_TRUE(shell.platform.destroy(CALL_LABEL));
  shell.platform.calls.clear();
  shell.platform.shortcut(TEXT_CALL_SHORTCUT, ShortcutState::pressed);
  EXPECT_TRUE(shell.platform.calls.empty());
}

TEST(CallOpenerScript, CarriesTheModeAsJson) {
  // The script is a function called on the spot, with the mode as its JSON argument, so the end of
  // the text shows which mode the page receives.
  EXPECT_TRUE(call_opener_script(false).ends_with("})({\"voice\":false});\n"));
  EXPECT_TRUE(call_opener_script(true).ends_with("})({\"voice\":true});\n"));
}

}  // namespace
}  // namespace kelvo::shell
