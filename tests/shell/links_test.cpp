#include "shell/links.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_configuration.hpp"
#include "shell/registry.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::PageLoad;

std::optional<PageLink> page(std::string_view text) {
  auto url = parse_url(text);
  return url ? open_link(*url) : std::nullopt;
}
std::optional<AuthLink> sign_in(std::string_view text) {
  auto url = parse_url(text);
  return url ? auth_link(*url) : std::nullopt;
}

TEST(ParseUrl, KeepsOpaqueHostsAndEncodedParts) {
  auto url = parse_url("  KELVO://Node/a%20b/ c?x=é#f g\n");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "kelvo");
  EXPECT_EQ(url->host, "Node");
  EXPECT_EQ(url->path, "/a%20b/%20c");
  EXPECT_EQ(url->query, "x=%C3%A9");
  EXPECT_EQ(url->fragment, "f%20g");

  EXPECT_EQ(parse_url("kelvo://node/a/../b/./c")->path, "/b/c");
  EXPECT_EQ(parse_url("kelvo://node/a/%2E%2e")->path, "/");
  EXPECT_EQ(parse_url("kelvo://new")->path, "");
  EXPECT_EQ(parse_url("kelvo://user:pw@host:8080/p")->host, "host");
  EXPECT_EQ(parse_url("HTTPS://Example.COM")->host, "example.com");
  EXPECT_EQ(parse_url("mailto:a@b.c")->host, std::nullopt);
  for (std::string_view bad : {"", "node/abc", "1kelvo://x", "kelvo://a b/", "kelvo://h:99999/", "kelvo://h:x/",
                               "kelvo://[::1/", "https:///nohost", "ké://x"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(QueryPairs, DecodesLikeAForm) {
  EXPECT_THAT(query_pairs("a=1&&b=x+y%21&c&=d&"),
              ElementsAre(std::pair<std::string, std::string>{"a", "1"}, std::pair<std::string, std::string>{"b", "x y!"},
                          std::pair<std::string, std::string>{"c", ""}, std::pair<std::string, std::string>{"", "d"}));
}

struct PageCase {
  std::string_view link;
  std::optional<PageLink> expected;
};

TEST(OpenLink, RoutesAndInstanceNames) {
  const PageCase cases[] = {
      {"kelvo://new", PageLink{"home", {}}},
      {"kelvo://new/", PageLink{"home", {}}},
      {"kelvo://new/voice", PageLink{"home/voice", {}}},
      {"kelvo://new//a/b", PageLink{"home/a/b", {}}},
      {"kelvo://new/a%20b", PageLink{"home/a%20b", {}}},
      {"kelvo://node/abc", PageLink{"fiche:abc", {}}},
      {"kelvo://node/conversation/abc", PageLink{"conv:abc", {}}},
      {"kelvo://node/person/abc/extra", PageLink{"fiche:abc", {}}},
      {"kelvo://node//conversation//k1", PageLink{"conv:k1", {}}},
      {"kelvo://node/", std::nullopt},
      {"kelvo://node", std::nullopt},
      {"kelvo://tasks/anything", PageLink{"tasks", {}}},
      {"kelvo://docs", PageLink{"docs", {}}},
      {"kelvo://settings", std::nullopt},
      {"kelvo://Docs", std::nullopt},
      {"kelvo:/docs", std::nullopt},
      {"other://new", std::nullopt},
      {"https://new/", std::nullopt},
      // The instance: the first `cloud` pair, checked as a bare lowercase host.
      {"kelvo://node/conversation/k1?cloud=beta.example", PageLink{"conv:k1", "beta.example"}},
      {"kelvo://docs?cloud=api.beta.example", PageLink{"docs", "beta.example"}},
      {"kelvo://docs?x=1&cloud=a.b&cloud=bad/path", PageLink{"docs", "a.b"}},
      {"kelvo://docs?cloud=a.b%2Fpath", std::nullopt},
      {"kelvo://docs?cloud=a.b:8443", std::nullopt},
      {"kelvo://docs?cloud=me%40a.b", std::nullopt},
      {"kelvo://docs?cloud=a.b%3Fq", std::nullopt},
      {"kelvo://docs?cloud=a.b%23f", std::nullopt},
      {"kelvo://docs?cloud=", std::nullopt},
      // Upper case is not the form URL parsing gives back, so the name is refused.
      {"kelvo://docs?cloud=Beta.Example", std::nullopt},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(page(link), expected) << link;
}

struct SignInCase {
  std::string_view link;
  std::optional<AuthLink> expected;
};

TEST(AuthLinks, AllConditionsRequired) {
  const SignInCase cases[] = {
      {"kelvo://auth/login?cloud=beta.example#secret=s3cr3t", AuthLink{"beta.example", "s3cr3t"}},
      {"kelvo://auth/login?cloud=api.beta.example#secret=a%20b", AuthLink{"beta.example", "a%20b"}},
      {"kelvo://auth/login?cloud=beta.example&#secret=x", AuthLink{"beta.example", "x"}},
      {"kelvo://auth/login?cloud=beta.example&x=1#secret=x", std::nullopt},
      {"kelvo://auth/login?Cloud=beta.example#secret=x", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example#secret=", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example#secret=a&b", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example#secret=a=b", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example#token=x", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example", std::nullopt},
      {"kelvo://auth/login/?cloud=beta.example#secret=x", std::nullopt},
      {"kelvo://auth/Login?cloud=beta.example#secret=x", std::nullopt},
      {"kelvo://Auth/login?cloud=beta.example#secret=x", std::nullopt},
      {"kelvo://auth/login?cloud=beta.example:1#secret=x", std::nullopt},
      {"other://auth/login?cloud=beta.example#secret=x", std::nullopt},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(sign_in(link), expected) << link;
}

TEST(AuthLinkScript, CarriesTheValuesAsLiterals) {
  std::string script = auth_link_js("beta.example", "a\"b\\c</script>");
  EXPECT_NE(script.find(R"({"cloud":"beta.example","secret":"a\"b\\c</script>","server":"https://beta.example","servers":["https://beta.example"]})"),
            std::string::npos);
  EXPECT_EQ(script.find("__KELVO_ARGS__"), std::string::npos);
}

// The web client talks to the default service on its web host; a page may still hold the API host. Either
// is that one instance: no question of a change of instance, and the web host is what the page keeps.
TEST(AuthLinkScript, TheDefaultServiceUnderEitherOfItsHosts) {
  const auto& service = configuration::default_service();
  for (const std::string& host : {service.web_host, service.api_host}) {
    auto name = cloud_param(host);
    ASSERT_EQ(name, service.instance_name) << host;
    auto args = nlohmann::json{{"cloud", service.instance_name},
                               {"secret", "s"},
                               {"server", "https://" + service.web_host},
                               {"servers", {"https://" + service.web_host, "https://" + service.api_host}}};
    EXPECT_NE(auth_link_js(*name, "s").find(args.dump()), std::string::npos) << host;
  }
}

TEST(UnknownInstanceDialog, AsksBeforeAdding) {
  auto dialog = unknown_instance_dialog("beta.example");
  EXPECT_EQ(dialog.title, "Confirmer l’instance");
  EXPECT_EQ(dialog.message,
            "Le lien vise une instance inconnue : beta.example. L’ajouter et lui transmettre le secret de connexion ?");
  EXPECT_EQ(dialog.confirm_label, "Configurer et continuer");
  EXPECT_EQ(dialog.cancel_label, "Annuler");
}

// A shell whose registry knows instance 0 (alpha.example) and instance 3 (beta.example).
class Routing : public ::testing::Test {
 protected:
  void SetUp() override { shell.dir.write("clouds", "0\talpha.example\n3\tapi.beta.example\n"); }
  void start(std::vector<std::string> launch = {}) {
    shell.platform.launch_result = std::move(launch);
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
  }
  DeepLinkState& links() { return shell.app->links; }
  void incoming(std::vector<std::string> batch) { shell.platform.link_handler(batch); }
  test::StartedShell shell;
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(Routing, LaunchPageLinkWithoutInstanceStopsTheWalk) {
  start({"kelvo://docs", "kelvo://node/conversation/k1?cloud=beta.example"});
  // The first page link names no instance: it becomes the principal page's pending route.
  EXPECT_EQ(links().pending.get(), PendingDeepLink(PendingHash{"docs"}));
  EXPECT_FALSE(platform.window_exists("cloud-3"));
}

TEST_F(Routing, LaunchIntakeOrder) {
  start({"not a link", "kelvo://settings", "kelvo://node/conversation/k1?cloud=beta.example", "kelvo://docs"});
  EXPECT_TRUE(platform.window_exists("cloud-3"));
  EXPECT_THAT(links().hashes.get(), ElementsAre(std::pair<const InstanceId, std::string>{3, "conv:k1"}));
  EXPECT_EQ(links().pending.get(), std::nullopt);
  EXPECT_THAT(platform.calls_starting("listen_links"), ElementsAre("listen_links"));

  // Once the page of instance 3 has loaded, its route is set, after the listener scripts.
  platform.page_load("cloud-3", PageLoad::finished);
  auto scripts = platform.evaluated("cloud-3");
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_NE(scripts[3].find(R"({"fragment":"conv:k1"})"), std::string::npos);
  EXPECT_THAT(links().hashes.get(), IsEmpty());
}

TEST_F(Routing, LaunchSignInLinkComesFirst) {
  start({"kelvo://docs", "kelvo://auth/login?cloud=beta.example#secret=s1"});
  EXPECT_THAT(links().auth_links.get(), ElementsAre(std::pair<const InstanceId, AuthLink>{3, {"beta.example", "s1"}}));
  EXPECT_EQ(links().pending.get(), std::nullopt);
  EXPECT_EQ(LAST_FOCUSED.load(), 3u);
}

TEST_F(Routing, RouteOpenLinkSetsTheRouteAtOnceWhenThePageIsReady) {
  start();
  platform.page_load("main", PageLoad::finished);
  platform.calls.clear();
  incoming({"kelvo://tasks?cloud=alpha.example"});
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main", ::testing::HasSubstr(R"({"fragment":"tasks"})"), "show main", "focus main"));
}

TEST_F(Routing, UnknownInstanceIsDropped) {
  start();
  platform.calls.clear();
  incoming({"kelvo://tasks?cloud=gamma.example"});
  EXPECT_THAT(platform.calls, IsEmpty());
}

TEST_F(Routing, BatchesFollowTheListenerOrder) {
  start();
  // An invalid element makes the whole batch ignored.
  incoming({"kelvo://docs", "::"});
  EXPECT_EQ(links().pending.get(), std::nullopt);

  // Before the principal page has loaded: the first page link without instance is kept, and the
  // page link with an instance after it is not routed.
  incoming({"kelvo://docs", "kelvo://tasks?cloud=beta.example"});
  EXPECT_EQ(links().pending.get(), PendingDeepLink(PendingHash{"docs"}));
  EXPECT_FALSE(platform.window_exists("cloud-3"));
  incoming({"kelvo://new/voice"});
  EXPECT_EQ(links().pending.get(), PendingDeepLink(PendingHash{"home/voice"}));

  // The principal page takes it when it has loaded; a later reload applies nothing more.
  platform.page_load("main", PageLoad::finished);
  EXPECT_THAT(platform.evaluated("main").back(), ::testing::HasSubstr(R"({"fragment":"home/voice"})"));
  platform.page_load("main", PageLoad::started);
  platform.calls.clear();
  platform.page_load("main", PageLoad::finished);
  EXPECT_EQ(platform.evaluated("main").size(), 3u);

  // Once it is ready, a route without instance goes to the principal window at once.
  platform.calls.clear();
  incoming({"kelvo://settings", "kelvo://docs", "kelvo://tasks"});
  EXPECT_THAT(platform.evaluated("main"), ElementsAre(::testing::HasSubstr(R"({"fragment":"docs"})")));
}

TEST_F(Routing, SignInLinkForAKnownInstanceRunsOnceItsPageHasLoaded) {
  start();
  platform.page_load("cloud-3", PageLoad::started);
  incoming({"kelvo://docs", "kelvo://auth/login?cloud=beta.example#secret=s1"});
  EXPECT_TRUE(platform.dialogs.empty());
  EXPECT_EQ(links().pending.get(), std::nullopt);
  EXPECT_TRUE(platform.window_exists("cloud-3"));
  EXPECT_TRUE(platform.evaluated("cloud-3").empty());

  // A newer link for the same instance replaces the queued one; both queues are delivered in order.
  incoming({"kelvo://auth/login?cloud=beta.example#secret=s2"});
  incoming({"kelvo://node/k9?cloud=beta.example"});
  platform.page_load("cloud-3", PageLoad::finished);
  auto scripts = platform.evaluated("cloud-3");
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_THAT(scripts[3], ::testing::HasSubstr(R"({"cloud":"beta.example","secret":"s2","server":"https://beta.example","servers":["https://beta.example"]})"));
  EXPECT_THAT(scripts[4], ::testing::HasSubstr(R"({"fragment":"fiche:k9"})"));

  // With the page ready, a sign-in link runs at once.
  incoming({"kelvo://auth/login?cloud=beta.example#secret=s3"});
  EXPECT_THAT(platform.evaluated("cloud-3").back(), ::testing::HasSubstr(R"("secret":"s3")"));
}

TEST_F(Routing, SignInLinkForAnUnknownInstanceIsConfirmedFirst) {
  start();
  incoming({"kelvo://auth/login?cloud=gamma.example#secret=s1"});
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].first.title, "Confirmer l’instance");
  EXPECT_FALSE(find_instance_named(shell.app->clouds, "gamma.example"));

  // Refusing drops the link.
  platform.dialogs[0].second(false);
  EXPECT_FALSE(find_instance_named(shell.app->clouds, "gamma.example"));

  // Accepting adds the instance, persists it and queues the link for its new window.
  incoming({"kelvo://auth/login?cloud=gamma.example#secret=s1"});
  platform.dialogs[1].second(true);
  auto id = find_instance_named(shell.app->clouds, "gamma.example");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, 4u);
  EXPECT_TRUE(platform.window_exists("cloud-4"));
  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n3\tapi.beta.example\n4\tgamma.example\n");
  EXPECT_EQ(shell.dir.read("next"), "5");
  EXPECT_THAT(links().auth_links.get(), ElementsAre(std::pair<const InstanceId, AuthLink>{4, {"gamma.example", "s1"}}));
}

// A link names the default service by its API host; its instance name is no address. The page signs in
// where its web client talks to the service, its web host, and takes the API host for the same instance.
TEST_F(Routing, SignInLinkNamingTheDefaultServiceSignsInWhereItsWebClientDoes) {
  const auto& service = configuration::default_service();
  start();
  incoming({"kelvo://auth/login?cloud=" + service.api_host + "#secret=s1"});
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_THAT(platform.dialogs[0].first.message, ::testing::HasSubstr(service.instance_name));
  platform.dialogs[0].second(true);

  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n3\tapi.beta.example\n4\t" + service.api_host + "\n");
  EXPECT_EQ(platform.windows.at("cloud-4").spec.init_script, server_seed_script(service.api_host));
  platform.page_load("cloud-4", PageLoad::finished);
  const nlohmann::json expected{{"cloud", service.instance_name},
                                 {"secret", "s1"},
                                 {"server", "https://" + service.web_host},
                                 {"servers", {"https://" + service.web_host, "https://" + service.api_host}}};
  EXPECT_THAT(platform.evaluated("cloud-4").back(), ::testing::HasSubstr(expected.dump()));

  // The web client reports the instance under its web host: it stays the same instance, and a later link
  // goes to it without a question.
  shell.platform.command("cloud-4", "learn_cloud", nlohmann::json{{"index", 4}, {"server", "https://" + service.web_host}}.dump());
  EXPECT_EQ(platform.windows.at("cloud-4").spec.title, "Kelvo — " + service.instance_name);
  incoming({"kelvo://auth/login?cloud=" + service.api_host + "#secret=s2"});
  EXPECT_EQ(platform.dialogs.size(), 1u);
  EXPECT_THAT(platform.evaluated("cloud-4").back(), ::testing::HasSubstr(R"("secret":"s2")"));
}

TEST_F(Routing, SignInLinksForUnknownInstancesAreAskedOneAtATimeInOrder) {
  start();
  // A copy: answering may show the next dialog, which grows the double's list.
  auto answer = [&](std::size_t index, bool confirmed) { auto reply = platform.dialogs[index].second; reply(confirmed); };
  auto& clouds = shell.app->clouds;
  for (int n = 1; n <= 20; ++n) incoming({"kelvo://auth/login?cloud=host" + std::to_string(n) + ".example#secret=s" + std::to_string(n)});
  incoming({"kelvo://auth/login?cloud=host1.example#secret=again"});
  // One confirmation on screen; the others wait their turn.
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_THAT(platform.dialogs[0].first.message, ::testing::HasSubstr("host1.example"));

  answer(0, true);
  ASSERT_EQ(platform.dialogs.size(), 2u);
  EXPECT_THAT(platform.dialogs[1].first.message, ::testing::HasSubstr("host2.example"));
  answer(1, false);
  EXPECT_FALSE(find_instance_named(clouds, "host2.example"));
  for (std::size_t n = 3; n <= 20; ++n) {
    ASSERT_EQ(platform.dialogs.size(), n);
    EXPECT_THAT(platform.dialogs[n - 1].first.message, ::testing::HasSubstr("host" + std::to_string(n) + ".example"));
    answer(n - 1, n != 5);
  }
  // The last link names an instance the first answer added: it is routed without a question.
  EXPECT_EQ(platform.dialogs.size(), 20u);
  auto first = find_instance_named(clouds, "host1.example");
  ASSERT_TRUE(first);
  EXPECT_EQ(links().auth_links.get().at(*first), (AuthLink{"host1.example", "again"}));
  EXPECT_EQ(clouds.registry.get().clouds.size(), 2u + 18u);
  EXPECT_FALSE(find_instance_named(clouds, "host5.example"));
  EXPECT_TRUE(links().unconfirmed_links.get().empty());
}

// Links that name the same unknown instance, however many, make one question; its answer goes for all of
// them, those that arrive while it is on screen included.
TEST_F(Routing, OneQuestionPerUnknownInstanceForEveryLinkWaitingForIt) {
  start();
  auto answer = [&](std::size_t index, bool confirmed) { auto reply = platform.dialogs[index].second; reply(confirmed); };
  auto& clouds = shell.app->clouds;
  for (int n = 1; n <= 10; ++n) incoming({"kelvo://auth/login?cloud=gamma.example#secret=g" + std::to_string(n)});
  incoming({"kelvo://auth/login?cloud=delta.example#secret=d1"});
  for (int n = 11; n <= 20; ++n) incoming({"kelvo://auth/login?cloud=gamma.example#secret=g" + std::to_string(n)});
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_THAT(platform.dialogs[0].first.message, ::testing::HasSubstr("gamma.example"));

  answer(0, true);
  // Added once, and the latest of its links is the one its page will complete.
  auto gamma = find_instance_named(clouds, "gamma.example");
  ASSERT_TRUE(gamma);
  EXPECT_EQ(std::ranges::count(clouds.registry.get().clouds, std::string("gamma.example"), &CloudEntry::host), 1);
  EXPECT_EQ(links().auth_links.get().at(*gamma), (AuthLink{"gamma.example", "g20"}));
  ASSERT_EQ(platform.dialogs.size(), 2u);
  EXPECT_THAT(platform.dialogs[1].first.message, ::testing::HasSubstr("delta.example"));

  for (int n = 1; n <= 5; ++n) incoming({"kelvo://auth/login?cloud=delta.example#secret=d" + std::to_string(n + 1)});
  answer(1, false);
  EXPECT_EQ(platform.dialogs.size(), 2u);
  EXPECT_FALSE(find_instance_named(clouds, "delta.example"));
  EXPECT_TRUE(links().unconfirmed_links.get().empty());
  // Refused once is not refused for good: a later link asks again.
  incoming({"kelvo://auth/login?cloud=delta.example#secret=d9"});
  EXPECT_EQ(platform.dialogs.size(), 3u);
}

}  // namespace
}  // namespace kelvo::shell
