/*
 * Checks the status item from the saved call mode to the effects of clicks. The first tests read
 * the `call-mode` file directly; the others start the whole shell on the recording platform,
 * inject menu and mouse events, and look at the logged calls, check marks, windows and files.
 * Anything that start-up reads, such as the mode file or a forced failure, has to be in place
 * before `start()`, and signing in comes after it. Tests clear `calls` just before the event they
 * study, so that start-up lines do not count.
 */
#include "shell/tray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main_entry.hpp"
#include "shell/call_panel.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using platform::ButtonState;
using platform::MenuItem;
using platform::MouseButton;

TEST(CallModeFile, OnlyTheWordVoiceMeansVoice) {
  struct Case {
    std::optional<std::string> content;  // nullopt: no file
    bool voice;
  };
  // Surrounding whitespace is ignored, but the rest must match exactly, including case and length.
  // The last entry is not valid UTF-8 and must fall back to text like any other unknown content.
  const Case cases[] = {
      {std::nullopt, false}, {"voice", true},  {"voice\n", true}, {" \tvoice\r\n", true},
      {"Voice", false},      {"text", false},  {"", false},       {"voices", false},
      {"voice text", false}, {"\xff\xfe", false},
  };
  for (const auto& [content, voice] : cases) {
    test::TempDir dir;
    if (content) dir.write("call-mode", *content);
    EXPECT_EQ(load_tray_mode(ConfigDirectory{dir.path()}), voice) << content.value_or("(missing)");
  }
}

TEST(CallModeFile, UnreadableOrUnknownPlaceMeansText) {
  test::TempDir dir;
  // A directory in the file's place makes the path exist while its content cannot be read as text.
  std::filesystem::create_directory(dir.path() / "call-mode");
  EXPECT_FALSE(load_tray_mode(ConfigDirectory{dir.path()}));
  EXPECT_FALSE(load_tray_mode(ConfigDirectory{std::nullopt}));
}

// Starts one shell per test. `platform` is a reference into `shell`, so `shell` has to stay
// declared before it.
class StatusItem : public ::testing::Test {
 protected:
  void start(std::optional<std::string> saved_mode = std::nullopt) {
    if (saved_mode) shell.dir.write("call-mode", *saved_mode);
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    // The tests dereference the status item without checking it again.
    ASSERT_TRUE(platform.status_item);
  }
  void sign_in() { on_principal_signed_in(*shell.app, true); }
  TrayState& tray() { return shell.app->tray; }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(StatusItem, MenuInOrderWithTheSavedModeTicked) {
  start("voice");
  const auto& spec = *platform.status_item;
  EXPECT_EQ(spec.tooltip, "Kelvo");
  EXPECT_FALSE(spec.menu_on_left_click);
  const platform::Menu& menu = spec.menu;
  ASSERT_EQ(menu.size(), 8u);
  // The fields are id, text, accelerator and state, and the state is empty for items that carry
  // none. A ticked item without an accelerator reads "tray-voice|Vocal||on"; separators become
  // "---".
  auto describe = [](const MenuItem& item) {
    if (item.kind == MenuItem::Kind::predefined) return std::string("---");
    return item.id + "|" + item.text + "|" + item.accelerator.value_or("") + "|" +
           (item.checked ? (*item.checked ? "on" : "off") : "");
  };
  std::vector<std::string> top;
  for (const auto& item : menu) top.push_back(describe(item));
  EXPECT_THAT(top, ElementsAre("tray-call-text|Discussion texte|Control+Alt+S|",
                               "tray-call-voice|Discussion vocale|Control+Alt+V|", "---", "|Action du clic||", "---",
                               "tray-show|Afficher Kelvo||", "---", "tray-quit|Quitter Kelvo||"));
  ASSERT_EQ(menu[3].kind, MenuItem::Kind::submenu);
  std::vector<std::string> modes;
  for (const auto& item : menu[3].items) {
    EXPECT_EQ(item.kind, MenuItem::Kind::check);
    modes.push_back(describe(item));
  }
  EXPECT_THAT(modes, ElementsAre("tray-text|Texte||off", "tray-voice|Vocal||on"));
  EXPECT_TRUE(tray().voice.get());
  EXPECT_FALSE(tray().signed_in);
}

TEST_F(StatusItem, IconIsAThirtyTwoPixelRgbaPng) {
  start();
  const auto& png = platform.status_item->icon_png;
  // The 8-byte signature and the 25-byte IHDR chunk take 33 bytes, so a real image must be longer,
  // and the fixed offsets read below are in range.
  ASSERT_GT(png.size(), 33u);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  // PNG stores integers with the highest byte first: the bytes 0, 0, 0, 32 give 32. The width
  // starts at 16, after the signature, the chunk length and the chunk type.
  auto be32 = [&](std::size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  EXPECT_EQ(be32(16), 32);  // IHDR width
  EXPECT_EQ(be32(20), 32);  // IHDR height
  EXPECT_EQ(png[24], 8);    // bit depth
  EXPECT_EQ(png[25], 6);    // colour type: RGBA
}

TEST(StatusItemStartup, AStatusItemThatCannotBeBuiltStopsStartUp) {
  test::StartedShell shell;
  shell.platform.fail_status_item = "no tray";
  shell.start();
  EXPECT_EQ(shell.exit_status, EXIT_STARTUP_FAILED);
  // The failure must end start-up without leaving a window behind.
  EXPECT_TRUE(shell.platform.windows.empty());
}

TEST_F(StatusItem, ChoosingAModeWritesItAndKeepsThePairExclusive) {
  start();
  EXPECT_EQ(shell.dir.read("call-mode"), std::nullopt);
  // The double flips only the clicked item, so the other one loses its tick only if the shell's
  // handler clears it.
  platform.menu_click("tray-voice");
  EXPECT_EQ(shell.dir.read("call-mode"), "voice");
  EXPECT_TRUE(tray().voice.get());
  EXPECT_FALSE(platform.checked.at("tray-text"));
  EXPECT_TRUE(platform.checked.at("tray-voice"));
  platform.menu_click("tray-text");
  EXPECT_EQ(shell.dir.read("call-mode"), "text");
  // Choosing the item that is already ticked keeps it ticked.
  platform.menu_click("tray-text");
  // The click itself had just flipped this item off, so a tick here means the handler set it
  // again.
  EXPECT_TRUE(platform.checked.at("tray-text"));
  EXPECT_FALSE(platform.checked.at("tray-voice"));
  EXPECT_FALSE(tray().voice.get());
  // Round trip: the next start reads what was chosen.
  platform.menu_click("tray-voice");
  EXPECT_TRUE(load_tray_mode(shell.app->config_directory()));
}

TEST_F(StatusItem, WithoutConfigurationDirectoryTheModeStillChanges) {
  // The fixture has already filled in a directory, so it is removed before the shell starts.
  shell.platform.config_directory.reset();
  start();
  platform.menu_click("tray-voice");
  EXPECT_TRUE(tray().voice.get());
  EXPECT_TRUE(platform.checked.at("tray-voice"));
}

TEST_F(StatusItem, LeftReleaseOpensTheCallInTheSavedModeOnceSignedIn) {
  start("voice");
  sign_in();
  platform.calls.clear();
  // Neither the press nor the release of these buttons may open a call, and a left press alone may
  // not either: the log must still be empty until the left button is released.
  for (auto button : {MouseButton::right, MouseButton::middle}) {
    platform.status_click(button, ButtonState::down);
    platform.status_click(button, ButtonState::up);
  }
  platform.status_click(MouseButton::left, ButtonState::down);
  EXPECT_TRUE(platform.calls.empty());
  platform.status_click(MouseButton::left, ButtonState::up);
  EXPECT_THAT(platform.evaluated("call"), ElementsAre(call_opener_script(true)));
  EXPECT_EQ(platform.calls.back(), "show_panel call");
}

TEST_F(StatusItem, CallItemsOpenTheirOwnModeWhateverTheSavedOne) {
  start("voice");
  sign_in();
  platform.menu_click("tray-call-text");
  EXPECT_THAT(platform.evaluated("call"), ElementsAre(call_opener_script(false)));
  // Hiding the panel makes the second item open it from the hidden state.
  ASSERT_TRUE(platform.hide_panel("call"));
  platform.menu_click("tray-call-voice");
  // Scripts from both clicks are in the list by now, so only the last one is compared.
  EXPECT_EQ(platform.evaluated("call").back(), call_opener_script(true));
}

TEST_F(StatusItem, SignedOutEveryCallBringsThePrincipalWindowForward) {
  start();
  // With the window gone, the click has to create it again and not merely show it.
  ASSERT_TRUE(platform.destroy("main"));
  platform.calls.clear();
  platform.status_click(MouseButton::left, ButtonState::up);
  EXPECT_TRUE(platform.window_exists("main"));
  EXPECT_EQ(platform.calls.back(), "focus main");
  for (const char* item : {"tray-call-text", "tray-call-voice"}) {
    platform.calls.clear();
    platform.menu_click(item);
    EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main", "show main", "focus main")) << item;
  }
  // Before sign-in there is no call window, and asking for a call must not create one.
  EXPECT_TRUE(platform.evaluated("call").empty());
  EXPECT_FALSE(platform.window_exists("call"));
}

TEST_F(StatusItem, SignedInWithoutPanelACallDoesNothing) {
  start();
  sign_in();
  // Signing in created the panel, so it has to be destroyed to reach this case.
  ASSERT_TRUE(platform.destroy("call"));
  platform.calls.clear();
  platform.status_click(MouseButton::left, ButtonState::up);
  EXPECT_TRUE(platform.calls.empty());
}

TEST_F(StatusItem, ShowBringsTheLastFocusedWindowAndQuitEndsWithZero) {
  start();
  open_cloud(*shell.app, 2);
  // `start()` resets this global to 0, so it is set only afterwards.
  LAST_FOCUSED = 2;
  // Writing the flag directly leaves no line in the log, and the check below can only pass if the
  // menu entry shows the window again.
  platform.windows.at("cloud-2").visible = false;
  platform.calls.clear();
  platform.menu_click("tray-show");
  EXPECT_EQ(platform.calls.back(), "focus cloud-2");
  EXPECT_TRUE(platform.windows.at("cloud-2").visible);
  platform.menu_click("tray-quit");
  EXPECT_EQ(platform.exit_code, 0);
}

TEST_F(StatusItem, OtherMenuIdsAreNotTheStatusItems) {
  start();
  // A false result tells the caller that the id belongs to some other menu.
  EXPECT_FALSE(route_tray_menu_event(*shell.app, "mobile-view"));
  EXPECT_TRUE(route_tray_menu_event(*shell.app, "tray-show"));
}

}  // namespace
}  // namespace kelvo::shell
