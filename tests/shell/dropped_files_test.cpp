#include "shell/dropped_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/minisign.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/support/temp_dir.hpp"

namespace kelvo::shell {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

TEST(DroppedFiles, TypeFollowsTheExtensionAsABrowserGivesIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"devis.pdf", "application/pdf"},
      {"DEVIS.PDF", "application/pdf"},
      {"photo.JPEG", "image/jpeg"},
      {"ventes.csv", "text/csv"},
      {"notes.tar.gz", "application/gzip"},
      {"stock.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"archive.7z", ""},
      {"LISEZMOI", ""},
      {".profile", ""},
      {"fin.", ""},
  };
  for (auto [name, type] : cases) EXPECT_EQ(dropped_file_type(name), type) << name;
}

TEST(DroppedFiles, ReadsUpToTheLimitAndRefusesFoldersLargerFilesAndMissingOnes) {
  test::TempDir dir;
  dir.write("huit.txt", "12345678");
  dir.write("neuf.txt", "123456789");
  std::filesystem::create_directory(dir.path() / "dossier");

  auto fits = read_dropped_file(dir.path() / "huit.txt", 8);
  EXPECT_EQ(fits.name, "huit.txt");
  EXPECT_EQ(fits.type, "text/plain");
  EXPECT_EQ(fits.bytes, "12345678");
  EXPECT_EQ(fits.refusal, std::nullopt);

  const std::pair<std::string_view, std::string_view> refused[] = {
      {"neuf.txt", DROPPED_FILE_TOO_LARGE},
      {"dossier", DROPPED_FOLDER},
      {"absent.pdf", DROPPED_FILE_UNREADABLE},
  };
  for (auto [name, refusal] : refused) {
    auto file = read_dropped_file(dir.path() / name, 8);
    EXPECT_EQ(file.name, name);
    EXPECT_EQ(file.bytes, std::nullopt) << name;
    EXPECT_EQ(file.refusal, refusal) << name;
  }
}

TEST(DroppedFiles, ANameThatIsNotUtf8StillReachesThePageAsText) {
  test::TempDir dir;
  std::filesystem::path name(std::string("r\xe9sum\xe9.pdf"));  // Latin-1 bytes
  dir.write(name.native(), "%PDF-1.4");
  auto file = read_dropped_file(dir.path() / name);
  EXPECT_EQ(file.name, "r\uFFFDsum\uFFFD.pdf");
  EXPECT_EQ(dropped_file_json(file)["name"], "r\uFFFDsum\uFFFD.pdf");
}

class DroppedFilesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    for (std::string label : {"main", "cloud-3"}) {
      if (platform.window_exists(label)) continue;
      platform::WindowSpec spec;
      spec.label = label;
      ASSERT_TRUE(platform.create_window(spec));
    }
  }
  json take(const std::string& window, const std::string& args = "{}") {
    auto reply = platform.command(window, "take_dropped_files", args);
    EXPECT_EQ(reply.error, std::nullopt);
    return json::parse(reply.result_json.value_or("null"));
  }

  test::TempDir files;
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(DroppedFilesCommand, HandsTheCallingWindowsDropOnceWithEachFilesBytes) {
  const std::string bytes("%PDF-1.4\n\0\xff\xfe binaire\n", 22);
  files.write("devis laiton.pdf", bytes);
  std::filesystem::create_directory(files.path() / "photos");
  platform.dropped["main"] = {files.path() / "devis laiton.pdf", files.path() / "photos"};

  // Another window has had no drop: the main window's files are not its own.
  EXPECT_EQ(take("cloud-3"), json::array());
  auto answer = take("main");
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0]["name"], "devis laiton.pdf");
  EXPECT_EQ(answer[0]["type"], "application/pdf");
  EXPECT_EQ(decode_base64(answer[0]["data"].get<std::string>()), bytes);
  EXPECT_EQ(answer[1], (json{{"name", "photos"}, {"error", DROPPED_FOLDER}}));
  // Read on a worker, not on the main loop.
  EXPECT_THAT(platform.calls_starting("take_dropped_files"), ElementsAre("take_dropped_files cloud-3", "take_dropped_files main"));
  EXPECT_EQ(platform.calls_starting("spawn").size(), 2u);
  // Each drop is handed once.
  EXPECT_EQ(take("main"), json::array());
}

TEST_F(DroppedFilesCommand, APathThePageNamesIsNeverRead) {
  files.write("secret.txt", "secret");
  auto named = (files.path() / "secret.txt").string();
  EXPECT_EQ(take("main", json{{"paths", {named}}, {"path", named}}.dump()), json::array());
}

}  // namespace
}  // namespace kelvo::shell
