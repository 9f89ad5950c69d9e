/*
 * Exercises the list of instances the shell keeps in three small files, clouds, next and
 * principal: how they are read with defaults, how hosts are cleaned up, and how each operation
 * changes memory and disk. The operations take the shared Clouds state and a ConfigDirectory, and
 * rewrite just the files whose content moved, so some tests delete a file and check that it stays
 * absent. Reading is lenient by line: an unusable line is skipped and kept in clouds.unread while
 * the others load. Id 0 can be listed, yet it is not handed out as a next id.
 */
#include "shell/registry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "app_configuration.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/support/temp_dir.hpp"

namespace kelvo::shell {
namespace {

using test::TempDir;
// The top of the id range, 4294967295, where adding one would wrap to 0.
constexpr InstanceId MAX_ID = std::numeric_limits<InstanceId>::max();

struct IdCase {
  std::string_view text;
  std::optional<InstanceId> id;
};

// One plus sign and leading zeros are accepted, so "+4" is 4 and "007" is 7. Blanks are not
// trimmed here: the next and principal files may hold them around their number, the id of a clouds
// line may not. 4294967295 is the last value that fits; one more gives no id instead of a wrapped
// one.
TEST(ParseId, ReadsUnsignedDecimalWithOptionalPlus) {
  const IdCase cases[] = {
      {"0", 0},        {"7", 7},        {"+4", 4},           {"007", 7},
      {"4294967295", MAX_ID},           {"4294967296", std::nullopt},
      {"", std::nullopt},               {"+", std::nullopt}, {"++4", std::nullopt},
      {"-5", std::nullopt},             {" 5", std::nullopt}, {"5 ", std::nullopt},
      {"x", std::nullopt},              {"1e3", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(parse_id(text), id) << "text: '" << text << "'";
}

// Zero is skipped on the wrap: after the largest id comes 1.
TEST(IdAfter, NeverGivesZero) {
  EXPECT_EQ(id_after(0), 1u);
  EXPECT_EQ(id_after(41), 42u);
  EXPECT_EQ(id_after(MAX_ID), 1u);
}

// One case of start-up: the three files as a user or an older version left them.
struct LoadCase {
  // Becomes the suffix of the test name, so GoogleTest needs it unique and made of letters, digits
  // and underscores.
  std::string name;
  // An empty optional leaves the file absent, while an empty string writes a file of no bytes.
  // Both have to load as the defaults.
  std::optional<std::string> clouds, next, principal;
  CloudRegistry expected;
};

class LoadClouds : public testing::TestWithParam<LoadCase> {};

// The whole registry is compared, so a case about one odd line of clouds also pins the next id and
// the principal that result from it.
TEST_P(LoadClouds, ReadsFilesWithDefaults) {
  const auto& c = GetParam();
  TempDir dir;
  if (c.clouds) dir.write("clouds", *c.clouds);
  if (c.next) dir.write("next", *c.next);
  if (c.principal) dir.write("principal", *c.principal);
  EXPECT_EQ(load_clouds(ConfigDirectory{dir.path()}), c.expected);
}

// Expected values read as entries, next, principal. A missing, malformed or too small next becomes
// the largest listed id plus one: id 20 with a stored 17 gives 21, while id 3 with a stored 17
// keeps 17. The principal must be a listed id, else it falls back to 0: a stored 9 with just 4
// listed loads as 0. One trailing carriage return is dropped from a line; a second one stays in
// the host and spoils it. An id followed by a tab and no host still counts as an entry.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadClouds,
    testing::Values(
        LoadCase{"empty_folder", {}, {}, {}, {{}, 1, 0}},
        LoadCase{"empty_files", "", "", "", {{}, 1, 0}},
        LoadCase{"hand_edited_lines",
                 "1\talpha\nfoo\n3\n+4\tgamma\r\n-5\tdelta\n7\t",
                 {},
                 {},
                 {{{1, "alpha"}, {4, "gamma"}, {7, ""}}, 8, 0}},
        LoadCase{"spaces_around_id_skip_the_line", " 2\tbeta\n2 \tbeta\n3\tok\n", {}, {}, {{{3, "ok"}}, 4, 0}},
        LoadCase{"overflowing_id_skips_the_line", "4294967296\tbig\n2\tb\n", {}, {}, {{{2, "b"}}, 3, 0}},
        LoadCase{"duplicate_ids_kept_in_order", "2\tb\n2\tc\n", {}, {}, {{{2, "b"}, {2, "c"}}, 3, 0}},
        LoadCase{"text_after_last_line_feed_counts", "1\ta\n2\tb", {}, {}, {{{1, "a"}, {2, "b"}}, 3, 0}},
        LoadCase{"only_one_carriage_return_dropped", "1\ta\r\r\n", {}, {}, {{}, 1, 0}},
        LoadCase{"host_breaking_the_line_format_skipped",
                 "1\tbad\thost\n2\tx/y\n3\tq?x\n4\th#f\n5\tok\n6\tbell\x07\n",
                 {},
                 {},
                 {{{5, "ok"}}, 6, 0}},
        LoadCase{"non_utf8_clouds_is_empty", "1\tal\xffpha\n", "5", {}, {{}, 5, 0}},
        LoadCase{"non_utf8_line_skipped_alone",
                 "1\ta\n2\tb\xff\n3\tc\n4\td\n",
                 {},
                 "3",
                 {{{1, "a"}, {3, "c"}, {4, "d"}}, 5, 3}},
        LoadCase{"next_with_blanks", "3\tc\n", " 17 \n", {}, {{{3, "c"}}, 17, 0}},
        LoadCase{"next_below_largest_id", "20\tc\n", "17", {}, {{{20, "c"}}, 21, 0}},
        LoadCase{"next_not_a_number", "3\tc\n", "x", {}, {{{3, "c"}}, 4, 0}},
        LoadCase{"next_zero_with_empty_registry", {}, "0", {}, {{}, 1, 0}},
        LoadCase{"principal_listed", "4\td\n", {}, "4", {{{4, "d"}}, 5, 4}},
        LoadCase{"principal_with_blanks", "4\td\n", {}, "\n4 ", {{{4, "d"}}, 5, 4}},
        LoadCase{"principal_not_listed", "4\td\n", {}, "9", {{{4, "d"}}, 5, 0}},
        LoadCase{"principal_zero", "0\tz\n", {}, "0", {{{0, "z"}}, 1, 0}},
        LoadCase{"principal_malformed", "4\td\n", {}, "four", {{{4, "d"}}, 5, 0}},
        LoadCase{"largest_id_never_wraps_next_to_zero", "4294967295\tlast\n", {}, {}, {{{MAX_ID, "last"}}, 1, 0}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// A ConfigDirectory built without a path yields no file names, so loading finds nothing and saving
// has nowhere to write. Neither is treated as an error.
TEST(LoadCloudsWithoutDirectory, GivesDefaultsAndWritesNothing) {
  ConfigDirectory none;
  EXPECT_EQ(load_clouds(none), (CloudRegistry{{}, 1, 0}));
  save_clouds(none, {{1, "a"}});  // must not throw nor write anywhere
  EXPECT_FALSE(none.file(CLOUDS_FILE));
}

// A path that exists but cannot be read as a file must end in the same defaults as a missing one,
// without an exception.
TEST(LoadCloudsUnreadable, AFolderInPlaceOfAFileGivesDefaults) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "clouds");
  std::filesystem::create_directories(dir.path() / "next");
  EXPECT_EQ(load_clouds(ConfigDirectory{dir.path()}), (CloudRegistry{{}, 1, 0}));
}

// A clouds line is id, tab, host, line feed; the files with a single number have no line feed. The
// load at the end closes the loop: what the three writers produce comes back unchanged, id 0
// included.
TEST(RegistryFiles, WriteTheDocumentedFormatAndReadBack) {
  TempDir dir;
  ConfigDirectory directory{dir.path() / "nested" / "config"};  // missing folders are created
  save_clouds(directory, {{0, "api.alpha"}, {3, "beta"}});
  save_next(directory, 4);
  save_principal(directory, 3);

  auto folder = dir.path() / "nested" / "config";
  EXPECT_EQ(test::TempDir::read_path(folder / "clouds"), "0\tapi.alpha\n3\tbeta\n");
  EXPECT_EQ(test::TempDir::read_path(folder / "next"), "4");
  EXPECT_EQ(test::TempDir::read_path(folder / "principal"), "3");
  EXPECT_EQ(load_clouds(directory), (CloudRegistry{{{0, "api.alpha"}, {3, "beta"}}, 4, 3}));

  // An empty list must empty the file, since old lines left there would bring the instances back
  // at the next load.
  save_clouds(directory, {});
  EXPECT_EQ(test::TempDir::read_path(folder / "clouds"), "");
}

// Loading and saving tidies the text: "+4" becomes "4", the carriage return goes, the unusable
// lines drop out and the last line gains its line feed. The entry with an empty host stays.
TEST(RegistryFiles, AHandEditedFileIsWrittenBackClean) {
  TempDir dir;
  ConfigDirectory directory{dir.path()};
  dir.write("clouds", "1\talpha\nfoo\n+4\tgamma\r\n2\tx/y\n7\t");
  save_clouds(directory, load_clouds(directory).clouds);
  EXPECT_EQ(dir.read("clouds"), "1\talpha\n4\tgamma\n7\t\n");
}

TEST(RegistryFiles, UnreadLinesAreKeptBesideTheFileOnceAsWritten) {
  TempDir dir;
  ConfigDirectory directory{dir.path()};
  dir.write("clouds", "1\talpha\nfoo\n\n  \n2\tb\xe9ta\r\n3\tgamma\n+4\tx/y");
  auto registry = load_clouds(directory);
  EXPECT_EQ(registry.clouds, (std::vector<CloudEntry>{{1, "alpha"}, {3, "gamma"}}));
  EXPECT_EQ(dir.read("clouds.unread"), "foo\n2\tb\xe9ta\r\n+4\tx/y\n");

  // The rewrite drops them from `clouds`; reading it again, or the old text again, adds nothing twice.
  save_clouds(directory, registry.clouds);
  EXPECT_EQ(dir.read("clouds"), "1\talpha\n3\tgamma\n");
  load_clouds(directory);
  // "foo" is already in clouds.unread and is not added again; the line with the \xff byte is new
  // and goes to the end.
  dir.write("clouds", "foo\n5\tdelta\xff\n");
  load_clouds(directory);
  EXPECT_EQ(dir.read("clouds.unread"), "foo\n2\tb\xe9ta\r\n+4\tx/y\n5\tdelta\xff\n");
}

// A blank line does not count as unread, so the second line feed must not create clouds.unread.
// Comparing the names in the whole folder would show any stray file.
TEST(RegistryFiles, AReadableFileLeavesNoUnreadFile) {
  TempDir dir;
  dir.write("clouds", "1\talpha\n\n");
  load_clouds(ConfigDirectory{dir.path()});
  EXPECT_EQ(dir.names(), std::vector<std::string>{"clouds"});
}

struct NameCase {
  std::string host;
  std::string name;
  std::string title;
};

// One leading "api." goes, in lower case alone: "api.api.beta" becomes "api.beta" and "API.beta"
// stays. An empty host gives the bare title "Kelvo", whereas "api." has an empty name too but
// keeps the dash. Both hosts of the default service share one display name.
TEST(CloudName, DropsOneLeadingApiAndNamesTheDefaultService) {
  const auto& service = configuration::default_service();
  const NameCase cases[] = {
      {"api.beta", "beta", "Kelvo — beta"},
      {"api.api.beta", "api.beta", "Kelvo — api.beta"},
      {"API.beta", "API.beta", "Kelvo — API.beta"},
      {"beta.example", "beta.example", "Kelvo — beta.example"},
      {"api.", "", "Kelvo — "},
      {"", "", "Kelvo"},
      {service.api_host, service.instance_name, "Kelvo — " + service.instance_name},
      {service.web_host, service.instance_name, "Kelvo — " + service.instance_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cloud_name(c.host), c.name) << c.host;
    EXPECT_EQ(cloud_title(c.host), c.title) << c.host;
  }
}

TEST(CloudParam, AcceptsOnlyBareLowercaseHosts) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"api.beta", "beta"},
      {"beta", "beta"},
      {"my-cloud.example.org", "my-cloud.example.org"},
      {"10.0.0.7", "10.0.0.7"},
      {configuration::default_service().api_host, configuration::default_service().instance_name},
      {configuration::default_service().web_host, configuration::default_service().instance_name},
      {"Beta", std::nullopt},
      {"beta:8443", std::nullopt},
      {"beta/path", std::nullopt},
      {"beta/", std::nullopt},
      {"user@beta", std::nullopt},
      {"beta?x=1", std::nullopt},
      {"beta#top", std::nullopt},
      {"", std::nullopt},
      {"be ta", std::nullopt},
      {"bêta", std::nullopt},
      {"beta.123", std::nullopt},
      {"010.0.0.7", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"https://beta", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(cloud_param(text), name) << "text: '" << text << "'";
}

// This undoes cloud_name for the default service alone. Other names come back unchanged, so "beta"
// does not turn into "api.beta".
TEST(CloudHost, TheDefaultServiceNameStandsForItsApiHost) {
  const auto& service = configuration::default_service();
  EXPECT_EQ(cloud_host(service.instance_name), service.api_host);
  for (std::string_view name : {"beta", "beta.example", "10.0.0.7", "", "kelvo (service web)"}) EXPECT_EQ(cloud_host(name), name);
}

TEST(ServerHost, StripsBlanksSchemesAndTrailingSlashes) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"https://api.beta/", "api.beta"},
      {"  http://beta.example//  ", "beta.example"},
      {"https://https://beta", "beta"},
      {"https://http://beta", "beta"},
      {"http://https://beta", "https://beta"},  // "https://" is only removed before "http://"
      {"HTTPS://beta", "HTTPS://beta"},  // case-sensitive; then refused as a host holding "/"
      {"beta", "beta"},
      {"https:///", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [server, host] : cases) EXPECT_EQ(server_host(server), host) << "server: '" << server << "'";
}

// Tabs, line feeds and other control characters would break the id, tab, host lines, and "/", "?"
// or "#" would end the host part of an address. The empty host passes here although
// learn_instance_host refuses it, which is why a clouds line without a host can still load.
TEST(StorableHost, RefusesWhatBreaksTheLineFormatOrTheAddress) {
  for (std::string_view good : {"", "beta", "api.beta", "10.0.0.7", "bêta", "x:8443", "Kelvo (service web)"}) {
    EXPECT_TRUE(is_storable_host(good)) << good;
  }
  for (std::string_view bad : {"a\nb", "a\rb", "a\tb", "a\x01", "a\x7f", "a/b", "a?b", "a#b"}) {
    EXPECT_FALSE(is_storable_host(bad)) << bad;
  }
}

// Gives each test fresh state in memory and an empty folder. start_with changes memory alone, so a
// file found afterwards was written by the operation under test.
class RegistryOperations : public testing::Test {
 protected:
  Clouds clouds_;
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  ConfigDirectory directory_{dir_.path()};

  void start_with(CloudRegistry registry) { clouds_.registry.set(std::move(registry)); }
  CloudRegistry registry() const { return clouds_.registry.get(); }
};

// The stripped host is returned when something changed. The next id moves when the learned index
// reaches it: index 0 leaves it at 1, index 7 lifts it to 8, and that move is what gets the next
// file written.
TEST_F(RegistryOperations, LearnRecordsTheBareHostAndWritesBothFiles) {
  EXPECT_EQ(learn_instance_host(clouds_, directory_, 0, "https://api.beta/"), "api.beta");
  EXPECT_EQ(registry(), (CloudRegistry{{{0, "api.beta"}}, 1, 0}));
  EXPECT_EQ(dir_.read("clouds"), "0\tapi.beta\n");
  EXPECT_FALSE(dir_.read("next"));  // index 0 is below next 1

  EXPECT_EQ(learn_instance_host(clouds_, directory_, 7, "  http://gamma// "), "gamma");
  EXPECT_EQ(registry().next, 8u);
  EXPECT_EQ(dir_.read("next"), "8");
  EXPECT_EQ(dir_.read("clouds"), "0\tapi.beta\n7\tgamma\n");
}

// The comparison uses the stripped host, so "beta/" equals the stored "beta". The files are
// deleted first so that an unwanted rewrite would show up in the folder.
TEST_F(RegistryOperations, LearnTheSameHostAgainChangesNothing) {
  ASSERT_TRUE(learn_instance_host(clouds_, directory_, 3, "https://beta"));
  std::filesystem::remove(dir_.path() / "clouds");
  std::filesystem::remove(dir_.path() / "next");
  EXPECT_FALSE(learn_instance_host(clouds_, directory_, 3, "beta/"));
  EXPECT_TRUE(dir_.names().empty());
}

// Both entries of id 1, the stale one too, are removed before the new one is appended, so the id
// ends up listed once.
TEST_F(RegistryOperations, LearnAChangedHostMovesTheInstanceToTheEnd) {
  start_with({{{1, "a"}, {2, "b"}, {1, "stale"}, {3, "c"}}, 4, 0});
  EXPECT_EQ(learn_instance_host(clouds_, directory_, 1, "https://z"), "z");
  EXPECT_EQ(registry().clouds, (std::vector<CloudEntry>{{2, "b"}, {3, "c"}, {1, "z"}}));
  EXPECT_EQ(dir_.read("clouds"), "2\tb\n3\tc\n1\tz\n");
}

TEST_F(RegistryOperations, LearnRefusesEmptyAndUnstorableHostsWithoutWriting) {
  start_with({{{1, "a"}}, 2, 0});
  for (std::string_view server : {"", "  https:// ", "https://beta/path", "beta\n2\tevil", "be\tta", "beta?x",
                                  "beta#x", "be\x01ta"}) {
    EXPECT_FALSE(learn_instance_host(clouds_, directory_, 5, server)) << server;
  }
  EXPECT_EQ(registry(), (CloudRegistry{{{1, "a"}}, 2, 0}));
  EXPECT_TRUE(dir_.names().empty());
}

// One past the largest id would be 0, so next becomes 1 and take_next_id has a usable id to give.
TEST_F(RegistryOperations, LearnForTheLargestIdDoesNotWrapNextToZero) {
  ASSERT_TRUE(learn_instance_host(clouds_, directory_, MAX_ID, "last"));
  EXPECT_EQ(registry().next, 1u);
  EXPECT_EQ(take_next_id(clouds_, directory_), 1u);
}

// The file holds the id after the one just given: 5 and 6 are handed out, 7 is stored, and a
// restart therefore repeats neither.
TEST_F(RegistryOperations, TakeNextIdGivesConsecutiveIdsAndPersistsTheFollowingOne) {
  start_with({{}, 5, 0});
  EXPECT_EQ(take_next_id(clouds_, directory_), 5u);
  EXPECT_EQ(take_next_id(clouds_, directory_), 6u);
  EXPECT_EQ(dir_.read("next"), "7");
  EXPECT_TRUE(registry().clouds.empty());  // a new window has an id but no entry until its page reports
}

TEST_F(RegistryOperations, TakeNextIdSkipsZeroAndListedIds) {
  struct Case {
    CloudRegistry start;
    InstanceId id;
    InstanceId next_after;
  };
  // Each row is the starting registry, the id given and the next id left behind. With 3 and 4
  // listed and next at 3, the search passes both and gives 5. In the last row it starts at the
  // largest id, which is listed, wraps to 1, also listed, and gives 2.
  const Case cases[] = {
      {{{{3, "c"}, {4, "d"}}, 3, 0}, 5, 6},
      {{{}, 0, 0}, 1, 2},
      {{{{1, "a"}}, 0, 0}, 2, 3},
      {{{}, MAX_ID, 0}, MAX_ID, 1},
      {{{{MAX_ID, "z"}, {1, "a"}}, MAX_ID, 0}, 2, 3},
  };
  for (const auto& c : cases) {
    start_with(c.start);
    EXPECT_EQ(take_next_id(clouds_, directory_), c.id);
    EXPECT_EQ(registry().next, c.next_after);
    EXPECT_EQ(dir_.read("next"), std::to_string(c.next_after));
  }
}

// Both entries of id 4 go. The next id stays at 9 and its file is not written, so the freed id is
// not offered again. was_principal compares with the principal held in the registry, which is
// still 4 at the second call, hence false for id 5.
TEST_F(RegistryOperations, ForgetRemovesEveryEntryOfTheIdAndKeepsNext) {
  start_with({{{0, "a"}, {4, "d"}, {5, "e"}, {4, "d2"}}, 9, 4});
  auto forgotten = forget_instance_entry(clouds_, directory_, 4);
  ASSERT_TRUE(forgotten);
  EXPECT_TRUE(forgotten->was_principal);
  EXPECT_EQ(registry(), (CloudRegistry{{{0, "a"}, {5, "e"}}, 9, 4}));  // the caller then sets principal 0
  EXPECT_EQ(dir_.read("clouds"), "0\ta\n5\te\n");
  EXPECT_FALSE(dir_.read("next"));

  auto other = forget_instance_entry(clouds_, directory_, 5);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->was_principal);
}

// Id 0 is refused even though it is listed, and id 6 has no entry to remove. Both calls leave
// memory and folder as they were.
TEST_F(RegistryOperations, ForgetInstanceZeroOrAnUnknownIdDoesNothing) {
  start_with({{{0, "a"}, {4, "d"}}, 5, 0});
  EXPECT_FALSE(forget_instance_entry(clouds_, directory_, 0));
  EXPECT_FALSE(forget_instance_entry(clouds_, directory_, 6));
  EXPECT_EQ(registry(), (CloudRegistry{{{0, "a"}, {4, "d"}}, 5, 0}));
  EXPECT_TRUE(dir_.names().empty());
}

TEST(ForgetDialog, NamesTheInstanceInTitleAndMessage) {
  auto dialog = forget_dialog("beta");
  EXPECT_EQ(dialog.title, "Oublier beta ?");
  EXPECT_EQ(dialog.message,
            "beta sera retirée de cette application et sa fenêtre sera fermée.\n\n"
            "Aucune donnée de l\u2019instance ne sera supprimée.");
  EXPECT_EQ(dialog.confirm, "Oublier");
  EXPECT_EQ(dialog.cancel, "Annuler");
}

// True means that the id changed and was written. Setting 4 a second time returns false and must
// not bring the deleted file back.
TEST_F(RegistryOperations, SetPrincipalWritesOnlyOnChange) {
  start_with({{{4, "d"}}, 5, 0});
  EXPECT_TRUE(set_principal_id(clouds_, directory_, 4));
  EXPECT_EQ(dir_.read("principal"), "4");
  EXPECT_EQ(principal_index(clouds_), 4u);

  std::filesystem::remove(dir_.path() / "principal");
  EXPECT_FALSE(set_principal_id(clouds_, directory_, 4));
  EXPECT_FALSE(dir_.read("principal"));

  EXPECT_TRUE(set_principal_id(clouds_, directory_, 0));
  EXPECT_EQ(dir_.read("principal"), "0");
  EXPECT_EQ(load_clouds(directory_).principal, 0u);
}

// With two entries for one id the first one wins. host_of gives an empty string for an unknown id,
// which looks the same as a listed empty host; name_of separates them, with std::nullopt for id 9
// and an empty name for id 3.
TEST_F(RegistryOperations, HostAndNameOfAnId) {
  start_with({{{2, "api.beta"}, {2, "later"}, {3, ""}}, 4, 0});
  EXPECT_EQ(host_of(clouds_, 2), "api.beta");
  EXPECT_EQ(host_of(clouds_, 9), "");
  EXPECT_EQ(name_of(clouds_, 2), "beta");
  EXPECT_EQ(name_of(clouds_, 3), "");
  EXPECT_EQ(name_of(clouds_, 9), std::nullopt);
}

// The search compares display names, so "beta" finds the host api.beta while "api.beta" finds
// nothing. A name not found takes the next id, here 3, and is listed at once with that name as its
// host; both files are then written.
TEST_F(RegistryOperations, FindOrAddInstanceByDisplayName) {
  start_with({{{2, "api.beta"}}, 3, 0});
  EXPECT_EQ(find_instance_named(clouds_, "beta"), 2u);
  EXPECT_EQ(find_instance_named(clouds_, "api.beta"), std::nullopt);

  auto known = find_or_add_instance(clouds_, directory_, "beta");
  ASSERT_TRUE(known);
  EXPECT_EQ(known->id, 2u);
  EXPECT_FALSE(known->added);
  EXPECT_TRUE(dir_.names().empty());

  auto added = find_or_add_instance(clouds_, directory_, "gamma");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->id, 3u);
  EXPECT_TRUE(added->added);
  EXPECT_EQ(dir_.read("next"), "4");
  EXPECT_EQ(dir_.read("clouds"), "2\tapi.beta\n3\tgamma\n");

  // A refused name leaves no entry behind: the first would break the line format of clouds, the
  // second is empty.
  EXPECT_FALSE(find_or_add_instance(clouds_, directory_, "evil\n9\tx"));
  EXPECT_FALSE(find_or_add_instance(clouds_, directory_, ""));
  EXPECT_EQ(registry().clouds.size(), 2u);
}

// The lock is held across the file writes, so the file always ends as the registry ends.
TEST_F(RegistryOperations, ConcurrentLearnsLeaveTheFileInStepWithTheRegistry) {
  std::vector<std::thread> threads;
  for (InstanceId index = 1; index <= 8; ++index) {
    // Each thread keeps to its own id and uses a new host in each round, so each call changes the
    // registry and rewrites the file instead of returning early.
    threads.emplace_back([this, index] {
      for (int round = 0; round < 20; ++round) {
        learn_instance_host(clouds_, directory_, index, "host" + std::to_string(index) + "-" + std::to_string(round));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(registry().clouds.size(), 8u);
  // The final order depends on how the threads interleave, because a changed host moves its id to
  // the end. Comparing the reloaded files with memory works for any order, and fails if an older
  // write landed after a newer one.
  EXPECT_EQ(load_clouds(directory_), registry());
}

// One unreadable line, here a host in Latin-1, costs that line alone: the other instances open, and the
// rewrites that follow (the principal page reports its server, a new instance is added) keep the line.
TEST(RegistryStart, AnUnreadableLineLosesNoOtherInstance) {
  test::StartedShell shell;
  // Written before start(), which loads the registry from this folder.
  shell.dir.write("clouds", "0\talpha.example\n2\tb\xeata.example\n3\tgamma.example\n5\tdelta.example\n");
  shell.start();
  ASSERT_EQ(shell.exit_status, 0);
  ASSERT_TRUE(shell.platform.windows.contains("main"));
  EXPECT_EQ(shell.platform.command("main", "learn_cloud", R"({"index": 0, "server": "https://alpha.example"})").result_json, "null");

  // 6 is the id after 5, the largest one that could be read, and the window label carries it.
  platform::WindowSpec added;
  added.label = "cloud-6";
  ASSERT_TRUE(shell.platform.create_window(added));
  shell.platform.command("cloud-6", "learn_cloud", R"({"index": 6, "server": "https://epsilon.example"})");

  // Learning id 6 rewrites clouds from memory, which drops the unreadable line there. Its bytes
  // were set aside when the file was loaded, so they are still found in clouds.unread.
  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n3\tgamma.example\n5\tdelta.example\n6\tepsilon.example\n");
  EXPECT_EQ(shell.dir.read("clouds.unread"), "2\tb\xeata.example\n");
  EXPECT_EQ(load_clouds(ConfigDirectory{shell.dir.path()}).clouds,
            (std::vector<CloudEntry>{{0, "alpha.example"}, {3, "gamma.example"}, {5, "delta.example"}, {6, "epsilon.example"}}));
}

}  // namespace
}  // namespace kelvo::shell
