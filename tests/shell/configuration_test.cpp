/*
 * Checks the values built into the program: its identity, declared window, updater settings,
 * default service and icons. Where a value also lives elsewhere, the tests read that other source
 * and compare, so `package.json`, `web.json` and the icon files cannot drift from the record
 * unnoticed. The paths of those files come from macros set by the build. The updater key is
 * decoded down to its bytes to prove that it is well formed.
 */
#include "app_configuration.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <nlohmann/json.hpp>

namespace kelvo::configuration {
namespace {

std::optional<std::string> base64_decode(std::string_view text) {
  // Decoded data is shorter than its base64 text, so a buffer of the text's size is large enough;
  // it is cut to the real length afterwards.
  std::string bytes(text.size(), '\0');
  size_t length = 0;
  // No characters are ignored and no end pointer is passed, so libsodium fails on a line break or
  // on trailing text instead of returning a partial result.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

TEST(AppConfiguration, IdentityAndPackageInformation) {
  auto config = app_configuration();
  EXPECT_EQ(config.product_name, "Kelvo");
  EXPECT_EQ(config.version, "1.59.0");
  EXPECT_FALSE(config.identifier.empty());
  EXPECT_EQ(config.frontend_dist, "../www");
  EXPECT_EQ(config.content_security_policy, std::nullopt);
  EXPECT_EQ(config.deep_link_schemes, std::vector<std::string>{"kelvo"});
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.ico"}));

  auto package = package_info();
  EXPECT_EQ(package.name, "Kelvo");
  EXPECT_EQ(package.version, (SemanticVersion{1, 59, 0}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "Kelvo — le front web dans une coquille de bureau");
  EXPECT_EQ(package.package_name, "kelvo-desktop");
}

TEST(AppConfiguration, OneDeclaredWindowThatTheFrameworkNeverCreates) {
  auto windows = app_configuration().windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].label, "main");
  EXPECT_EQ(windows[0].url, "index.html");
  // The window is declared only to carry settings such as its label and browser arguments.
  EXPECT_FALSE(windows[0].create);
  EXPECT_EQ(windows[0].width, 800);
  EXPECT_EQ(windows[0].height, 600);
}

TEST(MainBrowserArgs, ComeFromTheDeclaredMainWindowOnly) {
  const std::string args =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,msSpeechRecognitionServiceUseCetoService";
  auto windows = app_configuration().windows;
  EXPECT_EQ(main_browser_args(windows), args);

  auto without_args = windows;
  without_args[0].additional_browser_args.reset();
  EXPECT_EQ(main_browser_args(without_args), std::nullopt);

  auto other_label = windows;
  // The label must match in full: `mainx` does not count as `main`.
  other_label[0].label = "mainx";
  EXPECT_EQ(main_browser_args(other_label), std::nullopt);
  EXPECT_EQ(main_browser_args({}), std::nullopt);

  auto second_main = windows;
  second_main.push_back(DeclaredWindow{.label = "main", .additional_browser_args = "--other"});
  EXPECT_EQ(main_browser_args(second_main), args);  // the first one named main
}

TEST(UpdaterSettings, HttpsEndpointAndAMinisignPublicKey) {
  // sodium_init() returns 1 when the library was already initialised, so only a negative value is
  // a failure.
  ASSERT_GE(sodium_init(), 0);
  auto updater = app_configuration().updater;
  ASSERT_EQ(updater.endpoints.size(), 1u);
  const std::string& endpoint = updater.endpoints[0];
  ASSERT_TRUE(endpoint.starts_with("https://")) << endpoint;
  auto path = endpoint.find('/', 8);
  ASSERT_NE(path, std::string::npos);
  EXPECT_GT(path, 8u);  // a host
  EXPECT_EQ(endpoint.substr(path), "/latest.json");

  // 152 base64 characters hold 152 / 4 * 3 = 114 bytes without padding.
  ASSERT_EQ(updater.pubkey.size(), 152u);
  auto file = base64_decode(updater.pubkey);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 114u);
  ASSERT_TRUE(file->ends_with('\n'));
  auto line_end = file->find('\n');
  std::string comment = file->substr(0, line_end);
  // Takes the second line without its final newline; the 2 stands for the two newlines. The 42 key
  // bytes need 56 base64 characters, so the first line also has 56: 56 + 1 + 56 + 1 = 114.
  std::string key_line = file->substr(line_end + 1, file->size() - line_end - 2);
  ASSERT_TRUE(comment.starts_with("untrusted comment: ")) << comment;
  std::string key_id_hex = comment.substr(comment.size() - 16);

  auto key = base64_decode(key_line);
  ASSERT_TRUE(key);
  // A minisign public key is a 2-byte algorithm mark, an 8-byte key id and a 32-byte Ed25519 key.
  ASSERT_EQ(key->size(), 42u);
  EXPECT_EQ(key->substr(0, 2), "Ed");
  // The comment names the key id as a little-endian number in hexadecimal.
  char hex[17];
  for (int i = 0; i < 8; ++i) {
    // Walks the id from its last byte to its first: i = 0 reads byte 9 and i = 7 reads byte 2.
    // Each call writes two digits and a terminator that the next call overwrites, hence 17
    // characters for 16 digits.
    std::snprintf(hex + 2 * i, 3, "%02X", static_cast<unsigned char>((*key)[2 + 7 - i]));
  }
  EXPECT_EQ(key_id_hex, std::string(hex, 16));
}

// The web client's build reads its version from package.json; the shell must report the same release,
// as text and as the semantic version the update check compares with.
TEST(AppConfiguration, VersionIsPackageJsons) {
  std::ifstream file(KELVO_PACKAGE_JSON);
  ASSERT_TRUE(file) << KELVO_PACKAGE_JSON;
  const auto version = nlohmann::json::parse(file).at("version").get<std::string>();
  EXPECT_EQ(app_configuration().version, version);
  const SemanticVersion semantic = package_info().version;
  // Rebuilding the text from three numbers also means that `package.json` can hold nothing beyond
  // major.minor.patch, such as a pre-release suffix.
  EXPECT_EQ(std::to_string(semantic.major) + "." + std::to_string(semantic.minor) + "." + std::to_string(semantic.patch),
            version);
}

TEST(DefaultService, HostAndNameSettings) {
  const auto& service = default_service();
  EXPECT_TRUE(service.api_host.starts_with("api."));
  // size() counts bytes, so an accented letter in UTF-8 would count more than once.
  EXPECT_EQ(service.instance_name.size(), 19u);
}

// The web client reads configuration/web.json when it is built; the shell must name the same service.
TEST(DefaultService, IsTheOneTheWebClientReads) {
  std::ifstream file(KELVO_WEB_JSON);
  ASSERT_TRUE(file) << KELVO_WEB_JSON;
  const auto web = nlohmann::json::parse(file).at("defaultService");
  const auto& service = default_service();
  EXPECT_EQ(service.api_host, web.at("apiHost").get<std::string>());
  EXPECT_EQ(service.web_host, web.at("webHost").get<std::string>());
  EXPECT_EQ(service.instance_name, web.at("name").get<std::string>());
  EXPECT_NE(service.api_host, service.web_host);
}

TEST(BuildContext, HoldsTheRecordTheTableAndTheHashes) {
  auto context = build_context(generated::embedded_files(), generated::script_hashes());
  EXPECT_EQ(context.configuration.product_name, "Kelvo");
  EXPECT_EQ(context.package.version, (SemanticVersion{1, 59, 0}));
  EXPECT_EQ(context.script_hashes.size(), generated::script_hashes().size());
  // The root path must resolve to the index page, and the key names the file actually served.
  auto page = context.assets.serve("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->key, "/index.html");
  EXPECT_EQ(page->content_type, "text/html");
}

// The listed icons are files of the configuration folder, each what its name says: a PNG named "WxH.png"
// is W by H pixels ("@2x": twice that), an .ico holds Windows icons.
TEST(AppConfiguration, BundleIconsExistAsTheirNamesSay) {
  const std::filesystem::path folder = KELVO_CONFIGURATION_DIR;
  const std::regex png_name(R"(icons/(\d+)x(\d+)(@2x)?\.png)");
  for (const auto& icon : app_configuration().bundle_icons) {
    // Binary mode matters on Windows, where text mode would alter the line endings inside the PNG
    // signature.
    std::ifstream in(folder / icon, std::ios::binary);
    ASSERT_TRUE(in) << icon << " is listed but missing";
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::smatch size;
    if (std::regex_match(icon, size, png_name)) {
      // The signature takes 8 bytes, the chunk's length and type 8 more, then width and height 4
      // each: 24 in all.
      ASSERT_GE(bytes.size(), 24u) << icon;
      ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << icon;
      auto read32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        // Big-endian, first byte highest. The cast keeps bytes from 0x80 up from being
        // sign-extended where char is signed.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
      };
      const std::uint32_t scale = size[3].matched ? 2 : 1;
      EXPECT_EQ(read32(16), std::stoul(size[1]) * scale) << icon << " width";
      EXPECT_EQ(read32(20), std::stoul(size[2]) * scale) << icon << " height";
    } else if (icon.ends_with(".ico")) {
      // The explicit length 4 is needed because the text contains null bytes, at which a plain C
      // string would end.
      EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4)) << icon;
    } else {
      // An icon of another kind fails the test, so adding one to the list requires a check for it
      // here.
      ADD_FAILURE() << icon << " is of no kind this program knows";
    }
  }
}

}  // namespace
}  // namespace kelvo::configuration
