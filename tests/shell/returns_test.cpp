/*
 * Follows the links that bring a person back from consent or sign-in in the browser to the window
 * that asked. The first tests turn a link into a checked outcome or query without a shell. The
 * Returns fixture then drives a started one: open_oauth opens the address and records which window
 * waits, and a return uses that wait up and is dispatched to the page as an event. Single sign-on
 * returns are instead kept until the page asks with take_sso_return, and sent as events from then
 * on. Times are passed in where a test needs minutes to go by.
 */
#include "shell/returns.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/page_script.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::PageLoad;
using std::chrono::seconds;

// The parsed link is dereferenced unchecked, here and in the next helper, so each link in the
// tables must be one that parse_url can read.
std::optional<std::string> outcome(std::string_view link) { return oauth_return_outcome(*parse_url(link)); }
std::optional<std::string> sso(std::string_view link) { return sso_return_query(*parse_url(link)); }

// Without a receipt the first connect value counts, so "connect=denied&connect=ok" gives "denied".
// The host and the words are case-sensitive, and a path after the host makes no difference.
TEST(OAuthReturnLink, AValidReceiptElseAKnownWord) {
  // The longest receipt accepted. One row adds a single "a" to it and must be rejected.
  const std::string longest(8192, 'a');
  struct Case {
    std::string link;
    std::optional<std::string> outcome;
  };
  const Case cases[] = {
      {"kelvo://oauth-return?connection_result=abc_DEF-1.2", "result:abc_DEF-1.2"},
      {"kelvo://oauth-return/any/path?connection_result=r1", "result:r1"},
      {"kelvo://oauth-return?connection_result=" + longest, "result:" + longest},
      {"kelvo://oauth-return?connect=ok", "ok"},
      {"kelvo://oauth-return?x=1&connect=denied&connect=ok", "denied"},
      {"kelvo://oauth-return?connect=failed", "failed"},
      {"kelvo://oauth-return?connect=invalid", "invalid"},
      // A receipt that breaks its rule rejects the link even with a valid word.
      {"kelvo://oauth-return?connection_result=" + longest + "a&connect=ok", std::nullopt},
      {"kelvo://oauth-return?connection_result=a/b&connect=ok", std::nullopt},
      {"kelvo://oauth-return?connection_result=&connect=ok", std::nullopt},
      {"kelvo://oauth-return?connection_result=a%20b", std::nullopt},
      {"kelvo://oauth-return?connect=OK", std::nullopt},
      {"kelvo://oauth-return?connect=oui", std::nullopt},
      {"kelvo://oauth-return", std::nullopt},
      {"kelvo://OAUTH-RETURN?connect=ok", std::nullopt},
      {"kelvo://sso-return?connect=ok", std::nullopt},
      {"https://oauth-return/?connect=ok", std::nullopt},
  };
  // The message is cut at 80 characters because some links run past 8000.
  for (const auto& [link, expected] : cases) EXPECT_EQ(outcome(link), expected) << link.substr(0, 80);
}

TEST(SsoReturnLink, AValidCodeElseAKnownError) {
  // The longest code accepted, with one row that goes a single character over. As with receipts, a
  // present but invalid sso_code rejects the link even beside a valid sso_error.
  const std::string longest(512, 'c');
  struct Case {
    std::string link;
    std::optional<std::string> query;
  };
  // The character rule applies after percent-decoding: "%61b" passes as "ab", while "a%26b"
  // becomes "a&b" and fails, since a bare "&" would start another parameter in the query that is
  // handed on.
  const Case cases[] = {
      {"kelvo://sso-return?sso_code=a~b", "sso_code=a~b"},
      {"kelvo://sso-return?state=1&sso_code=A-z.0_9&other=2", "sso_code=A-z.0_9"},
      {"kelvo://sso-return?sso_code=" + longest, "sso_code=" + longest},
      {"kelvo://sso-return?sso_code=%61b", "sso_code=ab"},  // the decoded value is checked and handed on
      {"kelvo://sso-return?sso_error=refused", "sso_error=refused"},
      {"kelvo://sso-return?sso_error=cancelled", "sso_error=cancelled"},
      {"kelvo://sso-return?sso_error=idp_error", "sso_error=idp_error"},
      {"kelvo://sso-return?sso_error=wrong_tenant", "sso_error=wrong_tenant"},
      {"kelvo://sso-return?sso_error=invitation_expired", "sso_error=invitation_expired"},
      {"kelvo://sso-return?sso_error=denied", std::nullopt},
      {"kelvo://sso-return?sso_code=" + longest + "c", std::nullopt},
      {"kelvo://sso-return?sso_code=a/b&sso_error=refused", std::nullopt},
      {"kelvo://sso-return?sso_code=a%26b", std::nullopt},
      {"kelvo://sso-return?sso_code=", std::nullopt},
      {"kelvo://sso-return", std::nullopt},
      {"kelvo://oauth-return?sso_code=abc", std::nullopt},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(sso(link), expected) << link.substr(0, 80);
}

// The two kinds wait in different forms. The OAuth outcome is not kept, connect=ok becomes just
// the hash "outils", whereas the sign-on query is kept whole because the page needs the code. An
// invalid link leaves nothing pending.
TEST(LaunchPending, ReturnsBeforeThePageHasLoaded) {
  EXPECT_EQ(launch_pending(*parse_url("kelvo://oauth-return?connect=ok")), PendingDeepLink(PendingHash{"outils"}));
  EXPECT_EQ(launch_pending(*parse_url("kelvo://sso-return?sso_code=c1")), PendingDeepLink(PendingSso{"sso_code=c1"}));
  EXPECT_EQ(launch_pending(*parse_url("kelvo://oauth-return?connect=OK")), std::nullopt);
  EXPECT_EQ(launch_pending(*parse_url("kelvo://sso-return?sso_error=denied")), std::nullopt);
}

// A shell with instance 3 known and the principal page loaded.
class Returns : public ::testing::Test {
 protected:
  // The order matters: the files must exist before start() reads them, and cloud-3 can be opened
  // by id because it is listed there. The recorded calls are cleared last, so that tests comparing
  // the full list see just their own.
  void SetUp() override {
    shell.dir.write("clouds", "0\talpha.example\n3\tbeta.example\n");
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    platform.page_load("main", PageLoad::finished);
    open_cloud(*shell.app, 3);
    platform.page_load("cloud-3", PageLoad::finished);
    platform.calls.clear();
  }
  // The offset counts from the fixed start, which lets a test step over minutes without sleeping.
  // The result is the refusal text, or std::nullopt when the address was opened.
  std::optional<std::string> open(std::string_view window, std::string_view url, seconds after) {
    return open_oauth(*shell.app, window, url, start + after);
  }
  DeepLinkState& links() { return shell.app->links; }
  // Enters where the platform delivers links, so parsing and routing run too. No time can be given
  // on this path, unlike in direct calls to open_oauth_return and open_sso_return.
  void incoming(std::vector<std::string> batch) { platform.link_handler(batch); }

  test::StartedShell shell;
  // Refers into shell, so it must stay declared after it: members are initialised in declaration
  // order.
  test::RecordingPlatform& platform = shell.platform;
  const MonotonicTime start = std::chrono::steady_clock::now();
};

// At 599 s another window is still refused, at 600 s it is free to open. The window that holds the
// wait may open again before that, and doing so restarts the count, so the limit moves from 600 s
// to 1199 s.
TEST_F(Returns, AnotherWindowWaitsTenMinutesBeforeItMayOpenConsent) {
  EXPECT_EQ(open("cloud-3", "http://idp.example/consent", seconds(0)), "adresse refusée : seul https est autorisé");
  EXPECT_EQ(open("cloud-3", "https://idp.example/consent", seconds(0)), std::nullopt);
  EXPECT_EQ(open("main", "https://idp.example/other", seconds(599)),
            "un consentement OAuth est déjà en cours dans une autre fenêtre");
  EXPECT_EQ(open("cloud-3", "https://idp.example/again", seconds(599)), std::nullopt);
  // The wait restarted at 599 s: 600 s after that, another window may open.
  EXPECT_EQ(open("main", "https://idp.example/other", seconds(599 + 599)),
            "un consentement OAuth est déjà en cours dans une autre fenêtre");
  EXPECT_EQ(open("main", "https://idp.example/other", seconds(599 + 600)), std::nullopt);
  // The exact list also shows that the refused attempts, the http one included, opened nothing.
  EXPECT_THAT(platform.calls_starting("open_url"),
              ElementsAre("open_url https://idp.example/consent", "open_url https://idp.example/again",
                          "open_url https://idp.example/other"));
}

TEST_F(Returns, AnOAuthReturnReachesTheWaitingPageOnce) {
  ASSERT_EQ(open("cloud-3", "https://idp.example/consent", seconds(0)), std::nullopt);
  platform.calls.clear();
  // The settings link leaves no call in the record, so the list below is that of the return alone:
  // first the event, then the window coming forward.
  incoming({"kelvo://settings", "kelvo://oauth-return?connection_result=r-1"});
  EXPECT_THAT(platform.calls, ElementsAre("evaluate cloud-3 " + dispatch_js("kelvo-oauth-return", "result:r-1"),
                                          "show cloud-3", "focus cloud-3"));
  // The wait was taken: a second return moves nothing.
  platform.calls.clear();
  incoming({"kelvo://oauth-return?connect=ok"});
  EXPECT_THAT(platform.calls, IsEmpty());
}

// Covers two ways a wait can end without its page. If the window is gone, the return still brings
// the principal window forward. If the wait is 600 s old, no window moves, but the wait is cleared
// all the same.
TEST_F(Returns, AnOAuthReturnForAClosedOrStaleWait) {
  ASSERT_EQ(open("cloud-3", "https://idp.example/consent", seconds(0)), std::nullopt);
  ASSERT_TRUE(platform.destroy("cloud-3"));
  platform.calls.clear();
  open_oauth_return(*shell.app, "ok", start + seconds(10));
  // The principal window comes forward without an event: its page did not ask.
  EXPECT_THAT(platform.evaluated("main"), IsEmpty());
  EXPECT_THAT(platform.calls_starting("focus"), ElementsAre("focus main", "focus main"));

  ASSERT_EQ(open("main", "https://idp.example/consent", seconds(0)), std::nullopt);
  platform.calls.clear();
  open_oauth_return(*shell.app, "ok", start + seconds(600));
  EXPECT_THAT(platform.calls, IsEmpty());
  EXPECT_EQ(links().oauth_wait.get(), std::nullopt);
}

TEST_F(Returns, ASingleSignOnReturnIsKeptUntilThePageAsksThenSentWhileItListens) {
  ASSERT_EQ(open("cloud-3", "https://idp.example/sso", seconds(0)), std::nullopt);
  platform.calls.clear();
  // The page of cloud-3 has not called take_sso_return yet, so no script is sent: the query is
  // kept and the window comes forward. The wait is used up by this.
  open_sso_return(*shell.app, "sso_code=c1", start + seconds(5));
  EXPECT_THAT(platform.calls, ElementsAre("show cloud-3", "focus cloud-3"));
  // A newer return replaces the kept one; it goes to the principal window now that no wait is left.
  open_sso_return(*shell.app, "sso_code=c2", start + seconds(6));
  // A kept return belongs to one window, so cloud-3 gets null although a return is stored. The
  // page of main receives it once, and its second call finds nothing left.
  EXPECT_EQ(platform.command("cloud-3", "take_sso_return", "{}").result_json, "null");
  EXPECT_EQ(platform.command("main", "take_sso_return", "{}").result_json, R"("sso_code=c2")");
  EXPECT_EQ(platform.command("main", "take_sso_return", "{}").result_json, "null");

  // The page of main listens now: the next return is its event.
  platform.calls.clear();
  incoming({"kelvo://sso-return?sso_error=cancelled"});
  // Without a wait, the principal window is brought forward (ensure_principal_window) before the event.
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main",
                                          "evaluate main " + dispatch_js("kelvo-sso-return", "sso_error=cancelled"),
                                          "show main", "focus main"));
  // A reloaded page listens no more until it asks again.
  platform.page_load("main", PageLoad::started);
  incoming({"kelvo://sso-return?sso_code=c3"});
  EXPECT_EQ(platform.command("main", "take_sso_return", "{}").result_json, R"("sso_code=c3")");
}

TEST_F(Returns, ReturnsAtLaunchWaitForThePrincipalPage) {
  struct Case {
    std::string link;
    std::string expected_script;
  };
  const Case cases[] = {
      {"kelvo://oauth-return?connect=ok", set_hash_js("outils")},
      {"kelvo://sso-return?sso_code=c9", ""},  // kept for the page, which has not asked yet
  };
  for (const auto& [link, expected_script] : cases) {
    test::StartedShell launched;
    // Stands for the link the application was started with, so it must be set before start().
    launched.platform.launch_result = std::vector<std::string>{link};
    launched.start();
    ASSERT_EQ(launched.exit_status, 0);
    // A pending hash is applied once the page has finished loading, so the scripts are read after
    // this step.
    launched.platform.page_load("main", PageLoad::finished);
    auto scripts = launched.platform.evaluated("main");
    // An empty script marks the sign-on case, where the page fetches the kept query itself.
    if (expected_script.empty()) {
      EXPECT_EQ(launched.platform.command("main", "take_sso_return", "{}").result_json, R"("sso_code=c9")");
    } else {
      // Just the last script is compared, as others may have run before it.
      EXPECT_EQ(scripts.back(), expected_script) << link;
    }
  }
}

}  // namespace
}  // namespace kelvo::shell
