#include "shell/state_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "shell/support/temp_dir.hpp"

namespace kelvo::shell {
namespace {

using test::TempDir;

TEST(WriteStateFile, ReplacesTheWholeTextAndLeavesNoTemporaryFile) {
  TempDir dir;
  auto file = dir.path() / "sub" / "next";
  EXPECT_TRUE(write_state_file(file, "12345"));
  EXPECT_TRUE(write_state_file(file, "7"));
  EXPECT_EQ(read_state_file(file), "7");
  EXPECT_EQ(TempDir::read_path(dir.path() / "sub" / "next"), "7");
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path() / "sub")) {
    names.push_back(item.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"next"});
}

TEST(WriteStateFile, WithoutADirectoryDoesNothing) {
  EXPECT_FALSE(write_state_file(std::nullopt, "1"));
  EXPECT_FALSE(read_state_file(std::nullopt));
  EXPECT_FALSE(ConfigDirectory{}.file("clouds"));
}

TEST(WriteStateFile, AFolderThatCannotBeCreatedFailsQuietly) {
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  EXPECT_FALSE(write_state_file(dir.path() / "blocker" / "next", "1"));
  EXPECT_EQ(dir.read("blocker"), "a file where a folder should be");
}

// A write cut short (here by a file-size limit, as a full disk would) keeps the old text.
TEST(WriteStateFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  auto file = dir.path() / "clouds";
  ASSERT_TRUE(write_state_file(file, "1\talpha\n"));

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool written = write_state_file(file, "1\talpha\n2\tbeta\n");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(dir.read("clouds"), "1\talpha\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"clouds"});
}

// Failures are reported once per process: each case runs in a child process of its own.
TEST(WriteStateFileReport, TheFirstFailureIsOneLineNamingTheFileAndTheCause) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  const auto folder = dir.path() / "blocker";
  EXPECT_EXIT(
      {
        bool first = write_state_file(folder / "clouds", "1\talpha\n");
        bool second = write_state_file(folder / "next", "2");
        std::exit(first || second ? 1 : 0);
      },
      // The child process makes its own folder: the line is matched up to it.
      ::testing::ExitedWithCode(0), "^kelvo: cannot save /[^\n]*/blocker/clouds: Not a directory\n$");
  // Without a configuration folder nothing is written, and nothing is reported.
  EXPECT_EXIT(std::exit(write_state_file(std::nullopt, "1") ? 1 : 0), ::testing::ExitedWithCode(0), "^$");
}

TEST(ReadStateFile, MissingOrAFolderIsAbsent) {
  TempDir dir;
  EXPECT_FALSE(read_state_file(dir.path() / "missing"));
  std::filesystem::create_directories(dir.path() / "folder");
  EXPECT_FALSE(read_state_file(dir.path() / "folder"));
}

TEST(TrimAsciiWhitespace, TrimsBothEnds) {
  EXPECT_EQ(trim_ascii_whitespace(" \t17 \r\n"), "17");
  EXPECT_EQ(trim_ascii_whitespace("   "), "");
  EXPECT_EQ(trim_ascii_whitespace("a b"), "a b");
}

}  // namespace
}  // namespace kelvo::shell
