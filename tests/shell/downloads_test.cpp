/*
 * Checks how a file name suggested by a page becomes a path in the download folder. The table test
 * gives each suggestion a set of names already taken and expects the first free one, always
 * directly in the folder. Existence is answered by a callback, so no real files are needed.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/platform.hpp"

namespace kelvo::platform {
namespace {

struct Case {
  std::string suggested;
  std::set<std::string> existing;
  std::string saved_as;
};

class DownloadDestination : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadDestination, IsAPlainFreeNameInTheFolder) {
  const Case& c = GetParam();
  std::filesystem::path folder = "/home/camille/Téléchargements";
  auto found = download_destination(folder, c.suggested, [&](const std::filesystem::path& path) {
    // Only paths directly in the folder can count as taken, so a candidate elsewhere would look
    // free and then fail the comparison below.
    return path.parent_path() == folder && c.existing.contains(path.filename().string());
  });
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value(), folder / c.saved_as);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DownloadDestination,
    ::testing::Values(Case{"bilan-5e1f0c2a.csv", {}, "bilan-5e1f0c2a.csv"},
                      Case{"bilan-5e1f0c2a.csv", {"bilan-5e1f0c2a.csv"}, "bilan-5e1f0c2a (2).csv"},
                      Case{"bilan-5e1f0c2a.csv", {"bilan-5e1f0c2a.csv", "bilan-5e1f0c2a (2).csv"}, "bilan-5e1f0c2a (3).csv"},
                      Case{"notes", {"notes"}, "notes (2)"},
                      Case{"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
                      Case{"../../.bashrc", {}, "bashrc"},
                      Case{"..\\..\\autoexec.bat", {}, "autoexec.bat"},
                      Case{"/etc/passwd", {}, "passwd"},
                      Case{"bilan\n\t.csv", {}, "bilan.csv"},
                      Case{"..", {}, "téléchargement"},
                      Case{"", {}, "téléchargement"}));

TEST(DownloadDestination, GivesUpWhenEveryNumberIsTaken) {
  // Every candidate is reported as taken, so the search must end with an error instead of looping
  // forever.
  auto found = download_destination("/tmp", "a.csv", [](const std::filesystem::path&) { return true; });
  EXPECT_FALSE(found.ok());
}

}  // namespace
}  // namespace kelvo::platform
