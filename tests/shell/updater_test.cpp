/*
 * Follows an update from the version comparison to the replaced program file. The plain tests call
 * the parsing, ordering, throttling and signature functions directly. The UpdateCheck fixture
 * starts a whole shell and puts lambdas in place of the updater's fetch, download and pause, so a
 * check reads a prepared reply and writes a prepared package, and the recording platform keeps the
 * calls and dialogs that result. LAST_UPDATE_CHECK and UPDATE_INSTALLING belong to the process and
 * outlive a test, so whatever depends on them has to set them first.
 */
#include "shell/updater.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <fstream>

#include "shell/app.hpp"
#include "shell/call_panel.hpp"
#include "shell/minisign.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using platform::Error;

// Derived from the path the compiler was given for this source, so the fixtures are read from the
// source tree and not from beside the test binary.
const std::filesystem::path FIXTURES = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "minisign";
// The running version for the decision tests alone. The UpdateCheck tests take theirs from the
// started shell, but their releases are also chosen around the 1.59 series, so both need attention
// when the numbers move.
constexpr configuration::SemanticVersion RUNNING{1, 59, 0};

// A named fixture has to exist: the result is unwrapped with no fallback.
std::string fixture(std::string_view name) { return test::TempDir::read_path(FIXTURES / name).value(); }

// Standard alphabet with padding, as minisign files use. The updater tests also wrap whole key and
// signature files in it, so a signature in the release JSON is encoded twice: once inside its
// minisign file and once around that file.
std::string base64(std::string_view bytes) {
  // The length counts the terminating zero, which sodium_bin2base64 writes as well: 3 bytes need 5
  // characters, four of text and the zero.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// Signs as minisign does (prehashed), with a key made for the test: any trusted comment can be vouched for.
class TestSigner {
 public:
  TestSigner() {
    // Only a negative result is a failure. sodium_init returns 1 when the library is already
    // initialised, as it is for a later signer in the same process.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    // The id has no part in the signature arithmetic. It goes into both the key file and the
    // signature file, so that a verifier can tell whether the two belong together.
    randombytes_buf(key_id_.data(), key_id_.size());
  }
  // The encoded line holds 2 algorithm bytes, 8 id bytes and 32 key bytes: 42 bytes, hence 56
  // base64 characters.
  std::string public_key_file() const {
    return "untrusted comment: test key\n" + base64(bytes("Ed") + bytes(key_id_) + bytes(public_key_)) + "\n";
  }
  // Makes two signatures. The first covers the package's digest; the second covers the first
  // signature and the trusted comment, so altering the comment breaks the second and leaves the
  // first valid. The package is signed as passed: bytes changed afterwards no longer match.
  std::string signature_file(std::string_view package, std::string_view trusted_comment) const {
    // crypto_generichash is BLAKE2b, and its longest digest, 64 bytes, is the one minisign's
    // prehashed form signs. A shorter array would give signatures that do not verify.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(package.data()),
                       package.size(), nullptr, 0);
    std::array<unsigned char, crypto_sign_BYTES> signature, global;
    // Signs the digest and not the package, which the "ED" tag below announces. In a signature
    // file "Ed" would mean a signature over the raw bytes, while the public key file carries "Ed"
    // in both cases.
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key_.data());
    // The order is part of the format: the 64 raw signature bytes, then the comment without its
    // "trusted comment: " prefix or line break.
    std::string signed_comment = bytes(signature) + std::string(trusted_comment);
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                         signed_comment.size(), secret_key_.data());
    return "untrusted comment: signature from the test key\n" + base64(bytes("ED") + bytes(key_id_) + bytes(signature)) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(bytes(global)) + "\n";
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<unsigned char, N>& data) {
    // The length comes from the array, so zero bytes inside a key or signature are kept.
    return std::string(data.begin(), data.end());
  }
  // Turns a tag such as "Ed" into a std::string, so that it joins the binary parts with +.
  static std::string bytes(std::string_view text) { return std::string(text); }
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<unsigned char, 8> key_id_{};
};

TEST(UpdateDecision, PatchReleasesAreOfferedOtherNewerReleasesImposed) {
  struct Case {
    const char* release;
    UpdateStep step;
  };
  const Case cases[] = {
      {"1.59.2", UpdateStep::ask},         {"1.59.1-beta.1", UpdateStep::ask}, {"1.60.0", UpdateStep::install},
      {"2.0.0", UpdateStep::install},      {"1.60.0-rc.1", UpdateStep::install},
      {"1.59.0", UpdateStep::none},        {"1.58.9", UpdateStep::none},       {"1.59.0-rc.9", UpdateStep::none},
      {"0.99.99", UpdateStep::none},       {"1.59.0+build.7", UpdateStep::ask},
  };
  for (const auto& [text, step] : cases) {
    auto version = parse_release_version(text);
    // Stops the test here on a failed parse, because the next line dereferences the result.
    ASSERT_TRUE(version) << text;
    EXPECT_EQ(update_step(RUNNING, *version), step) << text;
  }
}

// The cases cover a wrong count of numbers, a "v" prefix, leading zeros, empty identifiers and a
// letter inside a number. The last one exceeds 64 bits (the limit is about 1.8e19), so it must be
// refused and not wrapped to a small version.
TEST(UpdateDecision, VersionsThatAreNotSemantic) {
  for (const char* text : {"", "1.60", "1.60.0.1", "v1.60.0", "01.60.0", "1.60.0-", "1.60.0-01", "1.60.0+", "1.6x.0",
                           "1.60.0-a..b", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_release_version(text)) << text;
  }
}

// Neighbours alone are compared, ten pairs from eleven versions. beta.2 before beta.11 needs
// numeric identifiers compared as numbers, since as text "11" comes first; alpha.1 before
// alpha.beta needs numbers to rank below words; alpha before alpha.1 needs the shorter list to
// come first.
TEST(UpdateDecision, PreReleasesOrderBeforeTheirRelease) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compare_versions(*parse_release_version(ascending[i]), *parse_release_version(ascending[i + 1])),
              std::strong_ordering::less)
        << ascending[i] << " < " << ascending[i + 1];
  }
}

// Under "platforms" the linux-x86_64 entry is taken, whatever others stand beside it; with no
// "platforms", the top-level url and signature serve. Missing notes become an empty string and are
// no error.
TEST(ReleaseDescription, ThePlatformsPackageOrElseTheTopLevelOne) {
  auto keyed = read_release(R"({"version":"1.60.0","notes":"Nouveautés","platforms":{
      "darwin-aarch64":{"url":"https://u/mac","signature":"m"},
      "linux-x86_64":{"url":"https://u/linux","signature":"l"}}})");
  ASSERT_TRUE(keyed);
  EXPECT_EQ(*keyed, (Release{"1.60.0", "Nouveautés", "https://u/linux", "l"}));

  auto top = read_release(R"({"version":"1.60.0","url":"https://u/top","signature":"t"})");
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, (Release{"1.60.0", "", "https://u/top", "t"}));

  struct Case {
    const char* json;
    const char* error;
  };
  // Text that does not parse and JSON that is an array share one message. An address without a
  // signature counts as no package at all, so such a release ends before any download.
  const Case failures[] = {
      {"[]", "not a JSON object"},
      {"{", "not a JSON object"},
      {R"({"url":"https://u","signature":"s"})", "no version"},
      {R"({"version":"1.60.0","platforms":{"darwin-aarch64":{"url":"https://u","signature":"s"}}})",
       "no package for linux-x86_64"},
      {R"({"version":"1.60.0","url":"https://u"})", "no package for linux-x86_64"},
  };
  for (const auto& [json, error] : failures) {
    auto release = read_release(json);
    ASSERT_FALSE(release) << json;
    EXPECT_THAT(release.error().message, HasSubstr(error)) << json;
  }
}

// The form is strict: lower-case "kelvo", exactly one space, then a complete semantic version up
// to the next space or the end. The version comes back as text with its pre-release and build
// parts, because it is later matched against the announced one.
TEST(SignedVersion, TheTrustedCommentNamesTheVersionAfterTheProductName) {
  struct Case {
    const char* comment;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"kelvo 1.60.0", "1.60.0"},
      {"kelvo 1.60.0 linux-x86_64", "1.60.0"},
      {"kelvo 2.0.0-rc.1+build.7 linux-x86_64", "2.0.0-rc.1+build.7"},
      {"timestamp:1765000000\tfile:kelvo\thashed", std::nullopt},  // minisign's own comment
      {"kelvo", std::nullopt},
      {"kelvo ", std::nullopt},
      {"kelvo  1.60.0", std::nullopt},
      {"Kelvo 1.60.0", std::nullopt},
      {"kelvo v1.60.0", std::nullopt},
      {"kelvo 1.60", std::nullopt},
      {"other 1.60.0", std::nullopt},
      {"1.60.0", std::nullopt},
  };
  for (const auto& [comment, version] : cases) EXPECT_EQ(signed_release_version(comment), version) << comment;
}

// A granted claim stores its time, so the order of the calls matters: 3599 seconds after the first
// is refused and 3600 is granted, leaving 1'003'600. The claim at 999'000 lies before the stored
// time; with unsigned seconds a plain subtraction would wrap to a huge gap and grant it.
TEST(UpdateThrottle, OneCheckAnHourFromTheStartOfTheLast) {
  LAST_UPDATE_CHECK = 0;
  EXPECT_TRUE(claim_update_check(1'000'000));
  EXPECT_FALSE(claim_update_check(1'000'000 + 3599));
  EXPECT_FALSE(claim_update_check(999'000));  // a clock set back
  EXPECT_TRUE(claim_update_check(1'000'000 + 3600));
  EXPECT_EQ(LAST_UPDATE_CHECK.load(), 1'003'600u);
}

// A new process starts with no check behind it: the hour of the last one comes from its file.
TEST(UpdateThrottle, TheHourOfTheLastCheckOutlivesARestart) {
  test::TempDir dir;
  const ConfigDirectory directory{dir.path()};
  // load_last_update_check is given no time, so the cases are built around the real clock, far
  // enough from the one-hour limit or exactly on it.
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  struct Case {
    std::optional<std::string> file;
    bool checks;
  };
  // A missing file, an empty one and text that is no number all count as no earlier check, and a
  // line break after the number is accepted. A time a day ahead must not hold checks back until
  // the clock catches up.
  const Case cases[] = {
      {std::nullopt, true},
      {std::to_string(now - 60), false},
      {std::to_string(now - 60) + "\n", false},
      {std::to_string(now - 3600), true},
      {std::to_string(now + 86400), true},  // written under a clock that was a day ahead
      {"soon", true},
      {"", true},
  };
  for (const auto& [file, checks] : cases) {
    std::filesystem::remove(dir.path() / LAST_UPDATE_CHECK_FILE);
    if (file) dir.write(LAST_UPDATE_CHECK_FILE, *file);
    // Stands in for the new process: a claim granted in the previous case has left its time here,
    // and it could refuse this one.
    LAST_UPDATE_CHECK = 0;
    load_last_update_check(directory);
    EXPECT_EQ(claim_update_check(now), checks) << file.value_or("(no file)");
  }
}

// The requests run in a child of this program (its main hands such a start to run_https_helper): what
// libcurl refuses comes back as the request's error; a start that is not a request child goes on.
TEST(RequestChild, RunsTheRequestAndCarriesItsAnswerBack) {
  auto refused = https_get("http://127.0.0.1:9/latest.json", 1024);
  ASSERT_FALSE(refused.ok());
  // Only the start is compared, because the rest is libcurl's own wording.
  EXPECT_THAT(refused.error().message, ::testing::StartsWith("cannot fetch http://127.0.0.1:9/latest.json: "));
  // This address would fail as well, so getting the file's error shows that the destination is
  // opened before the request is made.
  auto download = https_download("http://127.0.0.1:9/kelvo", "/nonexistent-folder/kelvo", 1024);
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error().message, "cannot write /nonexistent-folder/kelvo: No such file or directory");

  // An empty result tells main to go on as the program; a number is the exit status of a request
  // child. The strings are named variables because argv needs writable characters, and each array
  // ends in a null pointer that argc does not count.
  std::string program = "kelvo", other = "--fixtures", request(HTTPS_HELPER_ARGUMENT), get = "get", url = "u";
  char* plain[] = {program.data(), other.data(), nullptr};
  EXPECT_EQ(run_https_helper(2, plain), std::nullopt);
  EXPECT_EQ(run_https_helper(1, plain), std::nullopt);
  char* incomplete[] = {program.data(), request.data(), get.data(), url.data(), nullptr};
  EXPECT_EQ(run_https_helper(4, incomplete), 0);  // answered with an error, not started as the program
}

// One signature covers the package's digest and the other the package itself. The same key and
// package must satisfy both forms.
TEST(Minisign, PrehashedAndLegacySignaturesOfTheKeyVerify) {
  for (const char* signature : {"package.prehashed.minisig", "package.legacy.minisig"}) {
    auto verified = verify_minisign(fixture("key.pub"), fixture(signature), FIXTURES / "package");
    EXPECT_TRUE(verified) << signature << ": " << (verified ? "" : verified.error().message);
  }
}

TEST(Minisign, AnythingChangedFails) {
  test::TempDir dir;
  std::string flipped = fixture("package");
  // Flips one bit of the sixth byte. The length stays the same, so only the signature can show the
  // change.
  flipped[5] ^= 1;
  dir.write("flipped", flipped);
  struct Case {
    std::string signature;
    std::filesystem::path package;
    const char* error;
  };
  // Each case expects its own message, so a failure for the wrong reason is noticed. The altered
  // comment comes with an untouched package, which leaves the second signature, the one over the
  // comment, to catch it.
  const Case cases[] = {
      {fixture("package.prehashed.minisig"), dir.path() / "flipped", "does not verify"},
      {fixture("package.legacy.minisig"), dir.path() / "flipped", "does not verify"},
      {fixture("package.other-key.minisig"), FIXTURES / "package", "another key"},
      {fixture("package.altered-comment.minisig"), FIXTURES / "package", "trusted comment"},
      {"untrusted comment: x\nnot base64\n", FIXTURES / "package", "not a minisign signature"},
      {fixture("package.prehashed.minisig"), dir.path() / "missing", "cannot read"},
  };
  for (const auto& [signature, package, error] : cases) {
    auto verified = verify_minisign(fixture("key.pub"), signature, package);
    ASSERT_FALSE(verified) << error;
    EXPECT_THAT(verified.error().message, HasSubstr(error));
  }
}

// A shell whose updater talks to a fake server and replaces a copy of a program in a test folder.
class UpdateCheck : public ::testing::Test {
 protected:
  // The shell starts first because the updater is reached through its app. If the assertion fails,
  // gtest skips the test body. The recorded calls are cleared near the end, so a test sees only
  // what it caused itself.
  void SetUp() override {
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    dir.write("kelvo", "old program");
    ::chmod((dir.path() / "kelvo").c_str(), 0755);
    Updater& updater = *shell.app->updater;
    updater.endpoint = "https://updates.test/latest.json";
    // The updater holds the whole key file in base64, comment line included, although the key
    // inside is already base64.
    updater.public_key = base64(fixture("key.pub"));
    updater.executable = dir.path() / "kelvo";
    // Reads reply at each call, so a test changes the server's answer by assigning it. An empty
    // reply plays a network that fails before any status arrives.
    updater.fetch = [this](const std::string& url) -> platform::Result<HttpReply> {
      fetched.push_back(url);
      if (!reply) return Error{"could not resolve host"};
      return *reply;
    };
    // The address is recorded before the file is opened, so downloads also lists attempts that
    // fail. The package is written as it stands at that moment, and the stream closes on return,
    // before the updater reads the file back.
    updater.download = [this](const std::string& url, const std::filesystem::path& file) -> platform::Status {
      downloads.push_back(url);
      std::ofstream out(file, std::ios::binary);
      if (!out) return Error{"cannot write " + file.string()};
      out << package;
      return {};
    };
    // Recorded in place of waiting, which keeps the tests fast and shows the pause among the
    // platform's calls.
    updater.pause = [this] { platform.calls.push_back("pause"); };
    platform.calls.clear();
    UPDATE_INSTALLING = false;
  }
  // A release whose package is signed with the test's own key under this trusted comment.
  void signed_release(std::string_view version, std::string_view trusted_comment) {
    // The updater stays on the test key from here on. release() relies on the fixture key set by
    // SetUp, so calling it later in the same test would give a package signed with another key.
    shell.app->updater->public_key = base64(signer.public_key_file());
    // The version goes into the JSON unsigned while the trusted comment is signed. They are
    // separate parameters so that a test can make them disagree.
    json_release = nlohmann::json{{"version", version},
                                  {"notes", "Corrections"},
                                  {"url", "https://updates.test/kelvo"},
                                  {"signature", base64(signer.signature_file(package, trusted_comment))}}
                       .dump();
    reply = HttpReply{200, json_release};
  }
  // Places the package under "platforms", where signed_release uses the top level, so both layouts
  // go through a whole check. The signature is a stored one for the fixture package, whatever
  // version is announced.
  void release(std::string_view version, std::string_view signature_fixture = "package.prehashed.minisig") {
    json_release = nlohmann::json{{"version", version},
                                  {"notes", "Corrections"},
                                  {"platforms",
                                   {{"linux-x86_64",
                                     {{"url", "https://updates.test/kelvo"}, {"signature", base64(fixture(signature_fixture))}}}}}}
                       .dump();
    reply = HttpReply{200, json_release};
  }
  // Runs one check as a worker would, then what it posted; returns what it wrote on standard error.
  std::string check() {
    ::testing::internal::CaptureStderr();
    // Called directly and not through a window event, so the hourly limit does not apply and a
    // test can check several times in a row.
    run_update_check(*shell.app, *shell.app->updater);
    platform.run_posted();
    return ::testing::internal::GetCapturedStderr();
  }
  std::optional<std::string> program() const { return dir.read("kelvo"); }

  test::StartedShell shell;
  // Refers into shell, which must therefore be declared before it.
  test::RecordingPlatform& platform = shell.platform;
  // Holds the program to be replaced. It is not shell.dir, where the shell keeps its own files
  // such as the time of the last check.
  test::TempDir dir;
  std::optional<HttpReply> reply;
  std::string json_release;
  // Both what the fake download delivers and what signed_release signs: a change between the two
  // makes the signature fail.
  std::string package = fixture("package");
  std::vector<std::string> fetched, downloads;
  TestSigner signer;
};

// The first event claims the hour, so three events start one worker. The 204 reply then ends the
// check with no release to handle.
TEST_F(UpdateCheck, FocusAndResizeOfInstanceWindowsCheckOnceAnHour) {
  LAST_UPDATE_CHECK = 0;
  reply = HttpReply{204, ""};
  platform.window_event("main", platform::WindowEventKind::focused);
  platform.window_event("main", platform::WindowEventKind::resized);
  platform.window_event("main", platform::WindowEventKind::focused);
  EXPECT_THAT(platform.calls_starting("spawn"), ElementsAre("spawn"));
  platform.run_posted();
  EXPECT_THAT(fetched, ElementsAre("https://updates.test/latest.json"));
  // The claimed time is also written to the shell's folder, where the next process can load it.
  EXPECT_EQ(shell.dir.read(LAST_UPDATE_CHECK_FILE), std::to_string(LAST_UPDATE_CHECK.load()));

  // Zero would allow a new check, so the call panel being the window is what keeps the count of
  // spawns at one.
  LAST_UPDATE_CHECK = 0;
  platform.window_event(std::string(CALL_LABEL), platform::WindowEventKind::focused);
  platform.window_event(std::string(CALL_LABEL), platform::WindowEventKind::resized);
  EXPECT_THAT(platform.calls_starting("spawn"), ElementsAre("spawn"));
}

// Equal and older versions end before any dialog or download, and a 204 is an ordinary answer, not
// a failure that gets a line.
TEST_F(UpdateCheck, NoNewerReleaseDoesNothingSilently) {
  for (const char* version : {"1.59.0", "1.58.9"}) {
    release(version);
    EXPECT_EQ(check(), "") << version;
  }
  reply = HttpReply{204, ""};
  EXPECT_EQ(check(), "");
  EXPECT_THAT(platform.dialogs, IsEmpty());
  EXPECT_THAT(downloads, IsEmpty());
  EXPECT_EQ(program(), "old program");
}

// A check for a patch release ends with a dialog; the download waits for the answer passed to the
// dialog's callback.
TEST_F(UpdateCheck, APatchReleaseIsOfferedAndInstalledOnlyWhenAccepted) {
  signed_release("1.59.2", "kelvo 1.59.2 linux-x86_64");
  EXPECT_EQ(check(), "");
  ASSERT_EQ(platform.dialogs.size(), 1u);
  const auto& dialog = platform.dialogs[0].first;
  EXPECT_EQ(dialog.title, "Kelvo 1.59.2 est disponible");
  EXPECT_EQ(dialog.message, "Corrections");
  EXPECT_EQ(dialog.confirm_label, "Installer et redémarrer");
  EXPECT_EQ(dialog.cancel_label, "Plus tard");
  EXPECT_THAT(downloads, IsEmpty());

  platform.dialogs[0].second(false);
  platform.run_posted();
  EXPECT_THAT(downloads, IsEmpty());
  EXPECT_EQ(program(), "old program");

  EXPECT_EQ(check(), "");
  // The list keeps the first dialog, so two entries mean that declining is not remembered: the
  // next check offers the same version again.
  ASSERT_EQ(platform.dialogs.size(), 2u);
  platform.calls.clear();
  platform.dialogs[1].second(true);
  platform.run_posted();
  EXPECT_EQ(program(), package);
  // Accepting hands the install to a worker and does not run it in the dialog's callback. The
  // restart comes last, once the file has been replaced.
  EXPECT_EQ(platform.calls.front(), "spawn");
  EXPECT_EQ(platform.calls.back(), "restart");
}

TEST_F(UpdateCheck, AMinorOrMajorReleaseIsInstalledWithoutAskingThenBannerPauseRestart) {
  // A second instance window, so that the banner has two pages to reach.
  ASSERT_TRUE(platform.create_window(instance_window_spec(*shell.app, 3, "b.example")));
  for (const std::string version : {"1.60.0", "2.0.0"}) {
    dir.write("kelvo", "old program");
    UPDATE_INSTALLING = false;
    signed_release(version, "kelvo " + version + " linux-x86_64");
    platform.calls.clear();
    EXPECT_EQ(check(), "") << version;
    EXPECT_THAT(platform.dialogs, IsEmpty());
    EXPECT_EQ(program(), package);
    EXPECT_TRUE(std::filesystem::status(dir.path() / "kelvo").permissions() >= std::filesystem::perms::owner_exec);
    // The banner reaches the instance pages, not the call panel, before the pause; the restart comes last.
    auto banners = platform.calls_starting("evaluate");
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_THAT(banners[0], HasSubstr("evaluate main"));
    EXPECT_THAT(banners[1], HasSubstr("evaluate cloud-3"));
    EXPECT_EQ(platform.calls.back(), "restart");
    // The download was renamed over the program, so no temporary file remains beside it.
    EXPECT_THAT(dir.names(), ElementsAre("kelvo"));
  }
}

// The failures come from successive steps: the reply, the description, the version, the package
// and its signatures. The whole output is compared, so a second line would fail the test as surely
// as a wrong one.
TEST_F(UpdateCheck, EachFailureWritesOneUpdaterLineAndLeavesTheProgram) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string line;
  };
  const Case cases[] = {
      {"server error", [&] { reply = HttpReply{500, "oops"}; },
       "updater: https://updates.test/latest.json answered with status 500\n"},
      {"network", [&] { reply.reset(); }, "updater: could not resolve host\n"},
      {"not JSON", [&] { reply = HttpReply{200, "<html>"}; }, "updater: the release description is not a JSON object\n"},
      {"bad version", [&] { release("1.60"); }, "updater: the release's version 1.60 is not a semantic version\n"},
      {"no package", [&] { reply = HttpReply{200, R"({"version":"1.60.0"})"}; },
       "updater: the release has no package for linux-x86_64\n"},
      {"another key", [&] { release("1.60.0", "package.other-key.minisig"); },
       "updater: the package is signed with another key\n"},
      {"flipped byte", [&] { release("1.60.0"); package[3] ^= 1; }, "updater: the package's signature does not verify\n"},
      {"altered comment", [&] { release("1.60.0", "package.altered-comment.minisig"); },
       "updater: the signature's trusted comment does not verify\n"},
  };
  for (const auto& [name, arrange, line] : cases) {
    package = fixture("package");
    // Runs after the package is restored, since the flipped byte case changes it and would
    // otherwise spoil the cases that follow.
    arrange();
    platform.calls.clear();
    EXPECT_EQ(check(), line) << name;
    EXPECT_EQ(program(), "old program") << name;
    // A download that was written and then refused must be deleted again.
    EXPECT_THAT(dir.names(), ElementsAre("kelvo")) << name;
    EXPECT_THAT(platform.calls_starting("restart"), IsEmpty()) << name;
  }
}

// The description is not signed: what is installed is the version the signature vouches for, and only when
// it is the one announced. A package address that still serves the running build, or an old build
// announced under a high version, would otherwise be installed (and restarted into) at every check.
TEST_F(UpdateCheck, ThePackageMustBeSignedAsTheAnnouncedVersion) {
  struct Case {
    const char* announced;
    const char* comment;
    const char* line;
  };
  // Every signature here is valid; only its comment disagrees with the announcement. The match
  // includes build metadata, so b1 and b2 differ. 1.59.2 is a patch release, so its mismatch
  // appears only after the dialog is accepted.
  const Case refused[] = {
      {"9.9.9", "kelvo 1.58.0 linux-x86_64", "updater: the package is signed as version 1.58.0, not the announced 9.9.9\n"},
      {"1.60.0", "kelvo 1.59.0", "updater: the package is signed as version 1.59.0, not the announced 1.60.0\n"},
      {"1.59.2", "kelvo 1.59.3", "updater: the package is signed as version 1.59.3, not the announced 1.59.2\n"},
      {"1.60.0+b1", "kelvo 1.60.0+b2", "updater: the package is signed as version 1.60.0+b2, not the announced 1.60.0+b1\n"},
      {"1.60.0", "timestamp:1765000000\tfile:kelvo\thashed",
       "updater: the package's signed comment names no version: timestamp:1765000000\tfile:kelvo\thashed\n"},
  };
  for (const auto& [announced, comment, line] : refused) {
    signed_release(announced, comment);
    platform.calls.clear();
    std::string output = check();
    if (!platform.dialogs.empty()) {  // a patch release: accepted in its dialog
      platform.dialogs.back().second(true);
      // Emptied so that the next case, which opens no dialog, does not enter this branch.
      platform.dialogs.clear();
      ::testing::internal::CaptureStderr();
      platform.run_posted();
      // check() has already ended its capture, so what the accepted install writes is added here
      // and one comparison serves both paths.
      output += ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(output, line) << comment;
    EXPECT_EQ(program(), "old program") << comment;
    EXPECT_THAT(dir.names(), ElementsAre("kelvo")) << comment;
    EXPECT_THAT(platform.calls_starting("restart"), IsEmpty()) << comment;
  }

  // The platform after the version is optional.
  for (const char* comment : {"kelvo 1.60.0", "kelvo 1.60.0 linux-x86_64"}) {
    dir.write("kelvo", "old program");
    UPDATE_INSTALLING = false;
    signed_release("1.60.0", comment);
    platform.calls.clear();
    EXPECT_EQ(check(), "") << comment;
    EXPECT_EQ(program(), package) << comment;
    EXPECT_EQ(platform.calls.back(), "restart") << comment;
  }
}

// Calls install_update directly, because a check would stop at the version decision before
// reaching it. Announced and signed versions agree, so the refusal comes from the comparison with
// the running one. The second version gets this same message, which shows that the first refusal
// did not keep the install turn.
TEST_F(UpdateCheck, NoVersionButANewerOneIsInstalled) {
  const Updater& updater = *shell.app->updater;
  for (const char* version : {"1.59.0", "1.58.9"}) {
    signed_release(version, std::string("kelvo ") + version);
    auto installed = install_update(updater, *read_release(json_release));
    ASSERT_FALSE(installed) << version;
    EXPECT_EQ(installed.error().message, std::string("the package's version ") + version + " is not newer than the running one");
    EXPECT_EQ(program(), "old program");
    EXPECT_THAT(dir.names(), ElementsAre("kelvo"));
  }
}

// Two installs that overlap (a patch confirmed in its dialog while the next release installs) would write
// the same download: the second is refused, as is any after the program was replaced (a restart is near).
TEST_F(UpdateCheck, OneInstallAtATime) {
  signed_release("1.60.0", "kelvo 1.60.0");
  Updater& updater = *shell.app->updater;
  const Release release = *read_release(json_release);
  std::optional<platform::Status> overlapping;
  // Keeps a copy of the fixture's download, because the replacement below calls it.
  auto download = updater.download;
  updater.download = [&](const std::string& url, const std::filesystem::path& file) {
    // Starts the second install from inside the first one's download, which makes the overlap
    // certain without threads. The condition limits this to one attempt, since later installs in
    // this test download through the same lambda.
    if (!overlapping) overlapping = install_update(updater, release);
    return download(url, file);
  };
  ASSERT_TRUE(install_update(updater, release));
  ASSERT_TRUE(overlapping);
  ASSERT_FALSE(*overlapping);
  EXPECT_EQ(overlapping->error().message, "an update is already being installed");
  EXPECT_EQ(program(), package);
  // A single address: the refused install stopped before downloading.
  EXPECT_THAT(downloads, ElementsAre("https://updates.test/kelvo"));

  // Puts the old text back so that a second replacement would show.
  dir.write("kelvo", "old program");
  auto after = install_update(updater, release);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, "an update is already being installed");
  EXPECT_EQ(program(), "old program");

  // A failed install gives the turn back.
  UPDATE_INSTALLING = false;
  package[3] ^= 1;
  // The release was signed before the byte changed, so verification fails. UPDATE_INSTALLING is
  // not reset before the next install, which can succeed only if this one cleared it.
  EXPECT_FALSE(install_update(updater, release));
  package = fixture("package");
  signed_release("1.60.0", "kelvo 1.60.0");
  EXPECT_TRUE(install_update(updater, *read_release(json_release)));
  EXPECT_EQ(program(), package);
}

TEST_F(UpdateCheck, AFolderThatCannotBeWrittenIsAnUpdaterError) {
  release("1.60.0");
  Updater& updater = *shell.app->updater;
  // The real download: it opens the file beside the program before it asks the network for anything.
  updater.download = [](const std::string& url, const std::filesystem::path& file) { return https_download(url, file, 1024); };
  updater.executable = dir.path() / "gone" / "kelvo";
  // The temporary file lies in the program's own folder, which keeps the later rename within one
  // file system. The digits in its name vary, hence the pattern.
  EXPECT_THAT(check(), ::testing::MatchesRegex("updater: cannot write .*/gone/\\.kelvo\\.update-[0-9]+: No such file or directory\n"));
  if (::geteuid() != 0) {  // root writes in any folder
    updater.executable = dir.path() / "kelvo";
    ::chmod(dir.path().c_str(), 0555);
    // Mode 0555 on the folder forbids creating the temporary file, whatever the mode of the
    // program inside. It is lifted right after the check, before the results are examined.
    std::string output = check();
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_THAT(output, ::testing::StartsWith("updater: cannot write "));
    EXPECT_EQ(program(), "old program");
  }
}

TEST_F(UpdateCheck, ATargetThatCannotBeReplacedIsAnUpdaterError) {
  release("1.60.0");
  // A folder where the program should be: the rename cannot replace it.
  Updater& updater = *shell.app->updater;
  updater.executable = dir.path() / "folder";
  std::filesystem::create_directory(updater.executable);
  std::filesystem::create_directory(updater.executable / "inside");
  // Everything up to the last step succeeds: the package is downloaded and verified, and the
  // rename then fails because a file cannot take the place of a folder.
  EXPECT_THAT(check(), ::testing::StartsWith("updater: cannot replace "));
  // The temporary download is removed after a failed rename too.
  EXPECT_THAT(dir.names(), ElementsAre("folder", "kelvo"));
}

}  // namespace
}  // namespace kelvo::shell
