// The generated table holds exactly the web build's files, byte for byte.
#include <gtest/gtest.h>
#include <sched.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "shell/support/temp_dir.hpp"

#include "shell/assets.hpp"

namespace kelvo::shell {
namespace {

namespace fs = std::filesystem;

// Reads the web build from disk when the test runs, apart from the generated table. Keys take the
// table's form, a leading slash and the relative path with forward slashes, as in "/index.html".
// The map keeps them in byte order, which the round-trip test relies on.
std::map<std::string, std::string> web_build_files() {
  std::map<std::string, std::string> files;
  const fs::path root = KELVO_WWW_DIR;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // The recursive walk yields directories too, and those have no bytes to compare.
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream bytes;
    // Inserting an empty file sets the stream's fail bit, yet str() still gives the empty string,
    // so the file keeps its entry.
    bytes << in.rdbuf();
    files.emplace("/" + fs::relative(item.path(), root).generic_string(), std::move(bytes).str());
  }
  return files;
}

// Builds one hash in the form a Content-Security-Policy source takes, quotes included. The 32-byte
// digest gives 44 base64 characters with padding; the buffer has room for the closing null as
// well.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

TEST(EmbeddedFiles, EveryWebBuildFileRoundTripsThroughTheTable) {
  const auto files = web_build_files();
  // Without this, an empty directory and an empty table would agree and the test would prove
  // nothing.
  ASSERT_TRUE(files.contains("/index.html")) << "the web build has no index.html";

  std::vector<std::string> keys;
  for (const auto& file : generated::embedded_files()) keys.emplace_back(file.key);
  std::vector<std::string> expected;
  for (const auto& [key, bytes] : files) expected.push_back(key);
  // Only the table's keys need sorting, as the map already gave the others in order. Comparing
  // vectors rather than sets makes a key listed twice fail.
  std::ranges::sort(keys);
  EXPECT_EQ(keys, expected);

  AssetTable table(generated::embedded_files());
  for (const auto& [key, bytes] : files) {
    auto decoded = table.get(key);
    ASSERT_TRUE(decoded) << key;
    EXPECT_EQ(*decoded, bytes) << key;
    auto served = table.serve(key);
    ASSERT_TRUE(served) << key;
    EXPECT_EQ(served->key, key);
    if (key.ends_with(".wasm")) EXPECT_EQ(served->content_type, "application/wasm") << key;
    if (key.ends_with(".js")) EXPECT_EQ(served->content_type, "text/javascript") << key;
    if (key.ends_with(".html")) EXPECT_EQ(served->content_type, "text/html") << key;
  }
}

// Resident memory of this process, from /proc/self/smaps_rollup, in KiB.
long resident_kib() {
  // The line looks like "Rss:    5120 kB": dropping four characters leaves blanks, which stol
  // skips, and it stops at the unit.
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.starts_with("Rss:")) return std::stol(line.substr(4));
  }
  // Without a reading both measures are -1, their difference is 0, and the release test fails
  // instead of passing unmeasured.
  return -1;
}

TEST(EmbeddedFiles, ReleasedPagesLeaveTheProcessAndReadBackTheSame) {
  // Loaded before the first measure, so that this memory does not blur the difference between the
  // two.
  const auto files = web_build_files();
  AssetTable table(generated::embedded_files());
  for (const auto& file : table.files()) ASSERT_TRUE(table.get(file.key)) << file.key;  // every page read once
  // Nothing but the release runs between the two readings, so a drop can be put down to it.
  const long before = resident_kib();
  const std::size_t released = table.release_pages();
  const long after = resident_kib();
  EXPECT_GT(released, std::size_t{1} << 20) << "the web build is over a megabyte compressed";
  // A tenth is left for other memory that comes in meanwhile: 2 MiB released is 2048 KiB, and the
  // drop must reach 1843.
  EXPECT_GE(before - after, static_cast<long>(released / 1024) * 9 / 10);
  for (const auto& [key, bytes] : files) EXPECT_EQ(table.get(key), bytes) << key;
}

TEST(EmbeddedFiles, StreamsOutsideTheProgramsFileAreNotReleased) {
  // Bytes that do not compress: streams of several pages, on the heap as the window probe builds them.
  std::mt19937 random(7);
  // 65536 bytes, sixteen pages of 4 KiB, from a fixed seed so that each run has the same input.
  std::string big(1 << 16, '\0');
  for (char& byte : big) byte = static_cast<char>(random());
  const std::string first = test::brotli_encode(big), second(first);
  // An encoding longer than its input shows that nothing was compressed, so each stream really
  // spans whole pages that a release could have taken.
  ASSERT_GT(first.size(), big.size());
  const EmbeddedFile files[] = {{"/first.bin", first}, {"/second.bin", second}};
  AssetTable table(files);
  // Heap pages have no file to be read back from, so the table must leave them alone and count
  // zero bytes.
  EXPECT_EQ(table.release_pages(), 0u);
  EXPECT_EQ(table.get("/first.bin"), big);
  EXPECT_EQ(table.get("/second.bin"), big);
}

TEST(EmbeddedFiles, ScriptHashesAreTheSortedDigestsOfTheScripts) {
  // sodium_init gives 0 at first, 1 when already done and -1 on failure, so a second test in the
  // same process passes too.
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> expected;
  for (const auto& [key, bytes] : web_build_files()) {
    if (key.ends_with(".js")) expected.push_back(sha256_source(bytes));
  }
  // The map yields scripts by path, while the generated list is ordered by hash text. That list is
  // not sorted here, so its own order is checked as well.
  std::ranges::sort(expected);
  std::vector<std::string> hashes(generated::script_hashes().begin(), generated::script_hashes().end());
  EXPECT_EQ(hashes, expected);
  // 53 is 8 characters for the opening quote and "sha256-", 44 of base64 and the closing quote.
  for (const auto& hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
}

// The same digests as another tool computes them, so a fault shared by the generator and the check above
// cannot hide. One `sha256sum` for every script: a process per file took most of a minute on two cores.
TEST(EmbeddedFiles, ScriptHashesAgreeWithSha256sum) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> hashes(generated::script_hashes().begin(), generated::script_hashes().end());
  // Names are separated by null bytes, so a script with a blank in its name stays one argument.
  const std::string command = "find '" + std::string(KELVO_WWW_DIR) + "' -type f -name '*.js' -print0 | xargs -0 sha256sum";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string listing;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) listing += buffer;
  // pclose waits for the command and gives its status, so it comes after the output has been read
  // to the end.
  ASSERT_EQ(::pclose(pipe), 0) << command;
  int scripts = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    ++scripts;
    // Each output line begins with the digest in hexadecimal, up to the first space: 64 digits for
    // 32 bytes.
    const std::string hex = line.substr(0, line.find(' '));
    ASSERT_EQ(hex.size(), 64u) << line;
    unsigned char digest[32];
    ASSERT_EQ(sodium_hex2bin(digest, sizeof digest, hex.data(), hex.size(), nullptr, nullptr, nullptr), 0) << line;
    char base64[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_NE(std::ranges::find(hashes, "'sha256-" + std::string(base64) + "'"), hashes.end()) << line;
  }
  // With no line listed the loop would check nothing and still pass.
  EXPECT_GT(scripts, 0);
}

// The generator compresses at most one file per usable core at a time: confined to one core, it never
// runs more than its main thread and one worker, however many files there are.
TEST(EmbedWww, CompressesNoMoreFilesAtOnceThanItHasCores) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "www");
  std::mt19937 random(7);
  // Sixteen files of 40000 random letters give the generator enough work for extra workers to show
  // up while it is being watched.
  for (int n = 0; n < 16; ++n) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += static_cast<char>('a' + random() % 26);
    std::ofstream(dir.path() / "www" / ("file" + std::to_string(n) + ".txt"), std::ios::binary) << text;
  }
  const std::string www = (dir.path() / "www").string();
  const std::string output = (dir.path() / "out.cpp").string();

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The affinity mask survives exec, so the generator starts already confined. The core the
    // child is running on is one it may use, which a fixed number might not be.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    ::execl(KELVO_EMBED_WWW, KELVO_EMBED_WWW, www.c_str(), output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::size_t most_threads = 0;
  int status = 0;
  const fs::path tasks = "/proc/" + std::to_string(child) + "/task";
  // With WNOHANG, waitpid gives 0 while the child runs and its id once it has ended, which also
  // fills in the status checked below.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    std::error_code gone;
    std::size_t threads = 0;
    // Linux lists one entry per thread here. The process may end during the walk, so errors go to
    // the code instead of being thrown.
    for (auto it = fs::directory_iterator(tasks, gone); !gone && it != fs::directory_iterator(); it.increment(gone)) ++threads;
    most_threads = std::max(most_threads, threads);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(output));
  // Shows that at least one sample saw the process; with none, the upper bound would hold for
  // nothing.
  EXPECT_GE(most_threads, 1u);
  EXPECT_LE(most_threads, 2u);
}

}  // namespace
}  // namespace kelvo::shell
