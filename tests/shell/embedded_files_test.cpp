// The generated table holds exactly the web build's files, byte for byte.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/assets.hpp"

namespace kelvo::shell {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> web_build_files() {
  std::map<std::string, std::string> files;
  const fs::path root = KELVO_WWW_DIR;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files.emplace("/" + fs::relative(item.path(), root).generic_string(), std::move(bytes).str());
  }
  return files;
}

std::string sha256_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

TEST(EmbeddedFiles, EveryWebBuildFileRoundTripsThroughTheTable) {
  const auto files = web_build_files();
  ASSERT_TRUE(files.contains("/index.html")) << "the web build has no index.html";

  std::vector<std::string> keys;
  for (const auto& file : generated::embedded_files()) keys.emplace_back(file.key);
  std::vector<std::string> expected;
  for (const auto& [key, bytes] : files) expected.push_back(key);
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

TEST(EmbeddedFiles, ScriptHashesAreTheSortedDigestsOfTheScripts) {
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> expected;
  for (const auto& [key, bytes] : web_build_files()) {
    if (key.ends_with(".js")) expected.push_back(sha256_source(bytes));
  }
  std::ranges::sort(expected);
  std::vector<std::string> hashes(generated::script_hashes().begin(), generated::script_hashes().end());
  EXPECT_EQ(hashes, expected);
  for (const auto& hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
}

}  // namespace
}  // namespace kelvo::shell
