/*
 * Checks how a reported or saved face becomes the application icon, and when it is written to
 * disk. Two plain tests cover the picture lookup and the reading of the `avatar` file. The others
 * start a shell on a recording platform, send `set_avatar_icon` from several windows, then compare
 * the recorded icon calls, the file and the app's state. Recorded calls accumulate, so a test
 * clears them before a step it wants to judge alone.
 */
#include "shell/avatar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(AvatarPictures, SixTilesOfFiveHundredTwelvePixels) {
  for (const char* name : {"avatar-01", "avatar-02", "avatar-03", "avatar-04", "avatar-05", "avatar-06"}) {
    auto picture = avatar_picture(name);
    ASSERT_TRUE(picture) << name;
    // PNG signature, then the IHDR chunk's width and height (big-endian) at bytes 16 to 23.
    ASSERT_GT(picture->size(), 24u);
    EXPECT_EQ((*picture)[1], 'P');
    // Only the two low bytes of each big-endian number are read: 512 is 2 * 256 + 0.
    EXPECT_EQ((*picture)[18] * 256 + (*picture)[19], 512) << name;
    EXPECT_EQ((*picture)[22] * 256 + (*picture)[23], 512) << name;
  }
  // The lookup is exact in case and digits. `avatar-07` has no picture, yet as a reported face it
  // is accepted and brings back the default icon.
  for (const char* name : {"avatar-07", "avatar-08", "avatar-1", "", "AVATAR-01"}) EXPECT_FALSE(avatar_picture(name)) << name;
}

TEST(AvatarFile, TheTrimmedName) {
  struct Case {
    std::optional<std::string> content;
    std::optional<std::string> name;
  };
  const Case cases[] = {{std::nullopt, std::nullopt}, {"avatar-05\n", "avatar-05"}, {" \t\n", std::nullopt},
                        {"avatar-03", "avatar-03"}};
  for (const auto& [content, name] : cases) {
    test::TempDir dir;
    if (content) dir.write("avatar", *content);
    EXPECT_EQ(read_avatar(ConfigDirectory{dir.path()}), name) << content.value_or("(missing)");
  }
}

class Avatar : public ::testing::Test {
 protected:
  // Both files are written before shell.start() because the saved face is applied while starting.
  // Instance 3 then gets its own window, `cloud-3`, beside `main`.
  void start(std::optional<std::string> saved = std::nullopt) {
    shell.dir.write("clouds", "0\talpha.example\n3\tbeta.example\n");
    if (saved) shell.dir.write("avatar", *saved);
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    open_cloud(*shell.app, 3);
  }
  void report(const std::string& window, const std::string& face) {
    EXPECT_EQ(platform.command(window, "set_avatar_icon", R"({"face":")" + face + R"("})").result_json, "null");
  }
  std::vector<std::string> icons() { return platform.calls_starting("set_app_icon"); }
  test::StartedShell shell;
  // Binds to a member of shell, so it must stay declared after it: members are initialised in
  // declaration order.
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(Avatar, TheSavedFaceIsShownAtStartWithoutWritingTheFile) {
  start("avatar-05\n");
  EXPECT_THAT(icons(), ElementsAre("set_app_icon png"));
  EXPECT_EQ(shell.app->avatar.current.get(), "avatar-05");
  EXPECT_EQ(shell.dir.read("avatar"), "avatar-05\n");
}

TEST_F(Avatar, AnUnknownSavedFaceShowsNothing) {
  start("avatar-08");
  EXPECT_THAT(icons(), IsEmpty());
}

TEST_F(Avatar, FacesReportedByPages) {
  start();
  struct Step {
    const char* window;
    const char* face;
    std::vector<std::string> icons;  // set_app_icon calls this step makes
    std::optional<std::string> file;
  };
  const Step steps[] = {
      {"cloud-3", "avatar-03", {}, std::nullopt},  // not the principal instance
      {"call", "avatar-04", {}, std::nullopt},     // not an instance window
      {"main", "avatar-03", {"set_app_icon png"}, "avatar-03"},
      {"main", "avatar-03", {}, "avatar-03"},      // already shown: nothing is done again
      {"main", "avatar-08", {}, "avatar-03"},      // unknown faces change nothing
      {"main", "avatar-1", {}, "avatar-03"},
      {"main", "avatar-07", {"set_app_icon default"}, "avatar-07"},
  };
  // The steps share one shell, so their order matters: only the recorded calls are reset, while
  // the current face and the file carry over.
  for (const auto& [window, face, expected, file] : steps) {
    platform.calls.clear();
    report(window, face);
    EXPECT_EQ(icons(), expected) << window << " " << face;
    EXPECT_EQ(shell.dir.read("avatar"), file) << window << " " << face;
  }
  // Still the face from the first step: it was remembered for instance 3 although it changed
  // neither the icon nor the file.
  EXPECT_EQ(shell.app->avatar.by_instance.get().at(3), "avatar-03");
}

TEST_F(Avatar, TheNewPrincipalInstanceShowsItsFaceWithoutSavingIt) {
  start();
  report("main", "avatar-02");
  report("cloud-3", "avatar-06");
  platform.calls.clear();
  // `cloud-3` reported avatar-06 before becoming principal, so the switch shows the remembered
  // face, while the file keeps avatar-02.
  platform.menu_click("principal:3");
  EXPECT_THAT(icons(), ElementsAre("set_app_icon png"));
  EXPECT_EQ(shell.app->avatar.current.get(), "avatar-06");
  EXPECT_EQ(shell.dir.read("avatar"), "avatar-02");

  // An instance whose page never reported a face: the application's own icon.
  ASSERT_TRUE(platform.command("cloud-5", "learn_cloud", R"({"index":5,"server":"gamma.example"})").result_json);
  platform.calls.clear();
  platform.menu_click("principal:5");
  EXPECT_THAT(icons(), ElementsAre("set_app_icon default"));
}

}  // namespace
}  // namespace kelvo::shell
