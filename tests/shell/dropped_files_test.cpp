#include "shell/dropped_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

TEST(DroppedFiles, UpToTheLimitFoldersLargerFilesAndMissingOnesRefused) {
  test::TempDir dir;
  dir.write("huit.txt", "12345678");
  dir.write("neuf.txt", "123456789");
  std::filesystem::create_directory(dir.path() / "dossier");

  auto fits = check_dropped_file(dir.path() / "huit.txt", 8);
  EXPECT_EQ(fits.name, "huit.txt");
  EXPECT_EQ(fits.type, "text/plain");
  EXPECT_EQ(fits.refusal, std::nullopt);

  const std::pair<std::string_view, std::string_view> refused[] = {
      {"neuf.txt", DROPPED_FILE_TOO_LARGE},
      {"dossier", DROPPED_FOLDER},
      {"absent.pdf", DROPPED_FILE_UNREADABLE},
  };
  for (auto [name, refusal] : refused) {
    auto file = check_dropped_file(dir.path() / name, 8);
    EXPECT_EQ(file.name, name);
    EXPECT_EQ(file.refusal, refusal) << name;
    EXPECT_EQ(dropped_file_json(file, {}), (json{{"name", name}, {"error", refusal}})) << name;
  }
}

TEST(DroppedFiles, ANameThatIsNotUtf8StillReachesThePageAsText) {
  test::TempDir dir;
  std::filesystem::path name(std::string("r\xe9sum\xe9.pdf"));  // Latin-1 bytes
  dir.write(name.native(), "%PDF-1.4");
  auto file = check_dropped_file(dir.path() / name);
  EXPECT_EQ(file.name, "r\uFFFDsum\uFFFD.pdf");
  EXPECT_EQ(dropped_file_json(file, {})["name"], "r\uFFFDsum\uFFFD.pdf");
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

// A request the page makes on the local origin, answered as the platform would: the bytes served.
std::optional<std::string> request(test::RecordingPlatform& platform, const json& url) {
  constexpr std::string_view origin = "kelvo-app://localhost";
  std::string address = url.get<std::string>();
  EXPECT_TRUE(address.starts_with(origin)) << address;
  auto served = platform.settings->assets(std::string_view(address).substr(origin.size()));
  if (!served) return std::nullopt;
  EXPECT_EQ(served->content_type, "application/octet-stream");
  return std::string(served->bytes.begin(), served->bytes.end());
}

// Each file goes to the page as the addresses of its parts, each served once, read from the file when the
// page asks for it: the program holds one part at a time, and no text of the file crosses the bridge.
TEST_F(DroppedFilesCommand, HandsTheCallingWindowsDropOnceAsPartsServedFromTheFiles) {
  const std::string pdf("%PDF-1.4\n\0\xff\xfe binaire\n", 22);
  files.write("devis laiton.pdf", pdf);
  std::string large(HANDED_FILE_PART * 2 + 5, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  files.write("scan.tiff", large);
  files.write("vide.txt", "");
  std::filesystem::create_directory(files.path() / "photos");
  platform.dropped["main"] = {files.path() / "devis laiton.pdf", files.path() / "photos", files.path() / "scan.tiff",
                              files.path() / "vide.txt"};

  // Another window has had no drop: the main window's files are not its own.
  EXPECT_EQ(take("cloud-3"), json::array());
  auto answer = take("main");
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer[0]["name"], "devis laiton.pdf");
  EXPECT_EQ(answer[0]["type"], "application/pdf");
  EXPECT_EQ(answer[0]["size"], pdf.size());
  ASSERT_EQ(answer[0]["parts"].size(), 1u);
  EXPECT_THAT(answer[0]["parts"][0].get<std::string>(), ::testing::MatchesRegex("kelvo-app://localhost/\\.dropped/[0-9a-f]{32}"));
  EXPECT_EQ(answer[1], (json{{"name", "photos"}, {"error", DROPPED_FOLDER}}));
  EXPECT_EQ(answer[2]["type"], "");
  EXPECT_EQ(answer[2]["parts"].size(), 3u);
  EXPECT_EQ(answer[3]["parts"], json::array());
  // Checked on a worker, not on the main loop.
  EXPECT_THAT(platform.calls_starting("take_dropped_files"), ElementsAre("take_dropped_files cloud-3", "take_dropped_files main"));
  EXPECT_EQ(platform.calls_starting("spawn").size(), 2u);

  EXPECT_EQ(request(platform, answer[0]["parts"][0]), pdf);
  std::string joined;
  for (const auto& part : answer[2]["parts"]) joined += request(platform, part).value_or("(none)");
  EXPECT_EQ(joined, large);
  // Once: the address then names nothing, not even the web client's page.
  EXPECT_EQ(request(platform, answer[0]["parts"][0]), std::nullopt);
  EXPECT_EQ(request(platform, json("kelvo-app://localhost/.dropped/00000000000000000000000000000000")), std::nullopt);
  // Each drop is handed once.
  EXPECT_EQ(take("main"), json::array());
}

TEST_F(DroppedFilesCommand, APartServesNothingOnceTheFileChangedOrTheWindowDroppedAgain) {
  files.write("a.txt", "aaaa");
  files.write("b.txt", "bbbb");
  files.write("c.txt", "cccc");
  platform.dropped["main"] = {files.path() / "a.txt", files.path() / "b.txt", files.path() / "c.txt"};
  auto first = take("main");
  // Grown past the limit, or shorter, since the page was told of it.
  std::filesystem::resize_file(files.path() / "a.txt", DROPPED_FILE_LIMIT + 1);
  std::filesystem::resize_file(files.path() / "b.txt", 2);
  EXPECT_EQ(request(platform, first[0]["parts"][0]), std::nullopt);
  EXPECT_EQ(request(platform, first[1]["parts"][0]), std::nullopt);
  // A new drop on the window: the parts of the one before that the page never read are not served.
  platform.dropped["main"] = {files.path() / "c.txt"};
  auto second = take("main");
  EXPECT_EQ(request(platform, first[2]["parts"][0]), std::nullopt);
  EXPECT_EQ(request(platform, second[0]["parts"][0]), "cccc");
}

TEST_F(DroppedFilesCommand, APathThePageNamesIsNeverRead) {
  files.write("secret.txt", "secret");
  auto named = (files.path() / "secret.txt").string();
  EXPECT_EQ(take("main", json{{"paths", {named}}, {"path", named}}.dump()), json::array());
}

}  // namespace
}  // namespace kelvo::shell
