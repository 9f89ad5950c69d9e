/*
 * Checks how embedded, Brotli-compressed files are found and served: request path to key, key to
 * bytes, and key and bytes to content type. The fixture compresses a small set of files and hands
 * views of them to an AssetTable, which the first tests query through serve and get. The later
 * tests call request_key, content_type and brotli_decode directly, so a failure there points at
 * one step of the chain.
 */
#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "shell/support/temp_dir.hpp"

namespace kelvo::shell {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test::brotli_encode;

// The sv suffix keeps the length of the literal; built from a plain pointer, the view would end at
// the first zero byte, and WASM would be empty.
constexpr std::string_view PNG = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv;
constexpr std::string_view WASM = "\0asm\1\0\0\0"sv;
constexpr std::string_view WOFF2 = "wOF2\0\1\0\0"sv;
constexpr std::string_view WEBP = "RIFF\x10\0\0\0WEBPVP8 "sv;
const std::string INDEX = "<!doctype html><title>Kelvo</title>";

// A small table shaped like the web build: one page, scripts, pictures, a shared stream, one corrupt.
class AssetTableTest : public testing::Test {
 protected:
  void SetUp() override {
    add("/index.html", INDEX);
    add("/docs.html", "<p>docs</p>");
    add("/guide/index.html", "<p>guide</p>");
    add("/assets/App-DjyQOTvH.js", "export const app = 1;");
    add("/assets/emscripten-module-CcB1CrzA.wasm", std::string(WASM));
    add("/fonts/ibm-plex-sans-latin-400-normal.woff2", std::string(WOFF2));
    add("/mascot/mascot-waving.webp", std::string(WEBP));
    add("/logos/synology.png", std::string(PNG));
    files_.push_back({"/logos/synology_drive.png", files_.back().brotli});  // one stream, two keys
    add("/logos/onedrive.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    add("/manifest.webmanifest", R"({"name":"KELVO"})");
    add("/version.json", R"({"product":"1.59.0"})");
    add("/interactive-notices.txt", "notices");
    add("/design-tokens.css", ":root{}");
    add("/caf\xC3\xA9.txt", "accent");
    // Stored without brotli_encode, so the key exists but its stream cannot be decoded.
    streams_.push_back("\x0b\xff\xffnot brotli at all");
    files_.push_back({"/assets/broken.js", streams_.back()});
  }

  // The strings are stored first and the views taken from the stored copies; views of the
  // parameters would dangle once this returns.
  void add(std::string key, std::string bytes) {
    keys_.push_back(std::move(key));
    streams_.push_back(brotli_encode(bytes));
    files_.push_back({keys_.back(), streams_.back()});
  }

  // Built on request, so a test can change files_ first, as the one without an index page does.
  AssetTable table() const { return AssetTable(files_); }

  // Deques keep the views into them valid while the vectors grow.
  std::deque<std::string> keys_;
  std::deque<std::string> streams_;
  std::vector<EmbeddedFile> files_;
};

struct ServeCase {
  std::string_view request_path;
  std::string_view key;
  std::string_view type;
};

// The cases cover an exact key, a page found by adding ".html", a directory's index.html, and the
// root page as the last resort. Key lookup is case-sensitive: "/INDEX.HTML" reaches the page only
// through that last step. The type follows the file served, so "/missing.js" is text/html.
TEST_F(AssetTableTest, ResolvesRequestPathsThroughTheFallbackChain) {
  const ServeCase cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/call", "/index.html", "text/html"},
      {"/docs", "/docs.html", "text/html"},
      {"/guide", "/guide/index.html", "text/html"},
      {"/guide/", "/guide/index.html", "text/html"},
      {"/INDEX.HTML", "/index.html", "text/html"},
      {"/assets/App-DjyQOTvH.js", "/assets/App-DjyQOTvH.js", "text/javascript"},
      {"/assets/App-DjyQOTvH.js/", "/assets/App-DjyQOTvH.js", "text/javascript"},
      {"/assets/App-DjyQOTvH%2Ejs", "/assets/App-DjyQOTvH.js", "text/javascript"},
      {"assets/App-DjyQOTvH.js", "/assets/App-DjyQOTvH.js", "text/javascript"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain"},
      {"/caf%E9.txt", "/index.html", "text/html"},  // not UTF-8: no such key
      {"/../index.html", "/index.html", "text/html"},
      {"/assets/broken.js", "/index.html", "text/html"},  // a corrupt stream counts as missing
      {"/missing.js", "/index.html", "text/html"},
  };
  auto assets = table();
  for (const auto& c : cases) {
    auto served = assets.serve(c.request_path);
    // Has to be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(served) << c.request_path;
    EXPECT_EQ(served->key, c.key) << c.request_path;
    EXPECT_EQ(served->content_type, c.type) << c.request_path;
    EXPECT_EQ(served->bytes, assets.get(c.key)) << c.request_path;
  }
}

TEST_F(AssetTableTest, ContentTypesOfTheWebBuildsKinds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/assets/emscripten-module-CcB1CrzA.wasm", "application/wasm"},
      {"/fonts/ibm-plex-sans-latin-400-normal.woff2", "application/font-woff"},
      {"/mascot/mascot-waving.webp", "image/webp"},
      {"/logos/synology.png", "image/png"},
      {"/logos/onedrive.svg", "image/svg+xml"},
      {"/manifest.webmanifest", "text/html"},
      {"/version.json", "application/json"},
      {"/interactive-notices.txt", "text/plain"},
      {"/design-tokens.css", "text/css"},
  };
  auto assets = table();
  for (const auto& [path, type] : cases) {
    auto served = assets.serve(path);
    ASSERT_TRUE(served) << path;
    // Rules out the fallback: the manifest expects text/html, which the root page would also give,
    // so the type alone would not prove that the right file was served.
    EXPECT_EQ(served->key, path);
    EXPECT_EQ(served->content_type, type) << path;
  }
}

TEST_F(AssetTableTest, KeysSharingAStreamServeIdenticalBytes) {
  auto assets = table();
  auto first = assets.get("/logos/synology.png");
  ASSERT_TRUE(first);
  // Compares the zero bytes as well, so a result cut at the first one would fail.
  EXPECT_EQ(*first, PNG);
  EXPECT_EQ(assets.get("/logos/synology_drive.png"), first);
}

TEST_F(AssetTableTest, WithoutIndexOnlyExistingFilesAreServed) {
  // The entry must go before table() is called. Without it the fallback chain has no last resort,
  // and unknown paths come back empty.
  std::erase_if(files_, [](const EmbeddedFile& file) { return file.key == "/index.html"; });
  auto assets = table();
  EXPECT_FALSE(assets.serve("/call"));
  EXPECT_FALSE(assets.serve("/"));
  // Shows that the corrupt file is itself treated as missing; with an index page the same request
  // is answered by that page.
  EXPECT_FALSE(assets.serve("/assets/broken.js"));
  EXPECT_TRUE(assets.serve("/docs"));
}

TEST(AssetTableEmpty, ServesNothing) {
  AssetTable empty;
  EXPECT_FALSE(empty.serve("/"));
  EXPECT_FALSE(empty.get("/index.html"));
}

// A doubled leading slash loses one slash: "//x" gives "/x" and "///x" gives "//x". Incomplete or
// non-hexadecimal escapes stay as written. Decoded bytes that are not UTF-8 become U+FFFD: in
// "%C3%28" the first byte lacks its continuation, so it is replaced and the "(" is kept.
TEST(RequestKey, DecodesAndNormalises) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"//", "/"},
      {"//x", "/x"},
      {"///x", "//x"},
      {"/a%20b", "/a b"},
      {"/a%2fb", "/a/b"},
      {"/100%", "/100%"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"/%FF", "/\xEF\xBF\xBD"},
      {"/%C3%28", "/\xEF\xBF\xBD("},
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate is not UTF-8
      {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(request_key(path), key) << path;
}

// Rows with conflicting name and content fix the order: PNG bytes are svg under "/a.svg" but png
// under "/a.txt". The extension decides only when the bytes have no known signature, as the two
// "/a.bin" rows show.
TEST(ContentType, SvgByNameThenSignatureThenExtension) {
  struct Case {
    std::string_view key;
    // Owns its bytes and can hold zeros, which the mp4 row needs. That row's literal is split
    // after \x18 because the "f" of "ftyp" would otherwise be read as another hexadecimal digit.
    std::string content;
    std::string_view type;
  };
  const Case cases[] = {
      {"/a.svg", std::string(PNG), "image/svg+xml"},
      {"/a.txt", std::string(PNG), "image/png"},
      {"/a.bin", std::string(WASM), "application/wasm"},
      {"/a.wasm", std::string(WASM), "application/wasm"},
      {"/a.jpg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/a.gif", "GIF89a", "image/gif"},
      {"/a.woff", "wOFF", "application/font-woff"},
      {"/a.mp4", "\0\0\0\x18" "ftypmp42"s, "video/mp4"},
      {"/a.js", "const x = 1;", "text/javascript"},
      {"/a.mjs", "export {}", "text/javascript"},
      {"/a.css", "body{}", "text/css"},
      {"/a.csv", "a,b", "text/csv"},
      {"/a.json", "{}", "application/json"},
      {"/a.jsonld", "{}", "application/ld+json"},
      {"/a.ico", "plain", "image/vnd.microsoft.icon"},
      {"/a.rtf", "{\\rtf1}", "application/rtf"},
      {"/a.bin", "plain", "application/octet-stream"},
      {"/a.txt", "plain", "text/plain"},
      {"/a.webmanifest", "{}", "text/html"},
      {"/call", "", "text/html"},
      {"/a.JS", "x", "text/html"},  // extensions compare exactly
  };
  for (const auto& c : cases) EXPECT_EQ(content_type(c.key, c.content), c.type) << c.key;
}

TEST(BrotliDecode, CorruptTruncatedOrPaddedStreamsAreErrors) {
  const std::string text(100000, 'k');
  const std::string stream = brotli_encode(text + "end");
  // The intact stream must decode first, so that the failures below can be put down to the damage.
  EXPECT_EQ(brotli_decode(stream), text + "end");
  // Empty text still compresses to a stream of its own, unlike the empty input below, which is an
  // error.
  EXPECT_EQ(brotli_decode(brotli_encode("")), "");

  // Kept apart from the list below because Brotli streams carry no checksum: a changed byte in the
  // middle may still decode, only to different text.
  std::string flipped = stream;
  flipped[flipped.size() / 2] ^= 0x5a;
  const std::string corrupt[] = {
      "",
      "garbage that is not a stream",
      stream.substr(0, stream.size() - 3),
      stream + "trailing",
      std::string(1024, '\xff'),
  };
  // The decoder must consume exactly one complete stream: three bytes short fails, and so do extra
  // bytes after the end.
  for (const auto& bad : corrupt) EXPECT_FALSE(brotli_decode(bad)) << bad.size();
  auto result = brotli_decode(flipped);  // either detected or decoded to other bytes; never a crash
  if (result) EXPECT_NE(*result, text + "end");
}

}  // namespace
}  // namespace kelvo::shell
