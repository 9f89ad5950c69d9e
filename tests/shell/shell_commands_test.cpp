/*
 * Starts the shell on a recording platform and drives it the way its pages do: a window label, a
 * command name and JSON arguments go in, and the tests check the reply together with the platform
 * calls, shared state and files that result. The fixture supplies a two-instance registry, a
 * second instance window and a hidden call panel, then empties the call log so that expectations
 * cover only what a test causes. Tests that compare the whole log clear it again after their own
 * preparation. The label matters as much as the arguments, because several commands answer
 * differently depending on the window that calls.
 */
#include "shell/shell_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/call_panel.hpp"
#include "shell/call_shortcuts.hpp"
#include "shell/registry.hpp"
#include "shell/returns.hpp"
#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using platform::PageLoad;

class ShellCommands : public ::testing::Test {
 protected:
  // The clouds file has to exist before start(), which loads the registry from it. A fatal failure
  // here keeps the test body from running on a half-built shell.
  void SetUp() override {
    shell.dir.write("clouds", "0\talpha.example\n3\tbeta.example\n");
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    open_window("cloud-3");
    if (!platform.window_exists(CALL_LABEL)) {  // a panel, as a signed-in principal page has
      platform::WindowSpec panel;
      panel.label = std::string(CALL_LABEL);
      panel.visible = false;
      ASSERT_TRUE(platform.create_window(panel));
      ASSERT_TRUE(platform.make_panel(CALL_LABEL));
    }
    // Start-up and the windows made above have filled the log. Tests that expect an empty or exact
    // log depend on this clear.
    platform.calls.clear();
  }
  void open_window(const std::string& label) {
    platform::WindowSpec spec;
    spec.label = label;
    // A failed ASSERT leaves only this helper, not its caller, and it compiles here only because
    // the helper returns void.
    ASSERT_TRUE(platform.create_window(spec));
  }
  // Hands back the reply directly, so it suits commands that answer before returning. A dialog is
  // answered later, which is why its test goes to the command handler with a callback instead.
  platform::CommandReply call(const std::string& window, const std::string& name, const std::string& args) {
    return platform.command(window, name, args);
  }
  // A reference into the live state, so tests can plant or age a wait through it; registry() below
  // returns a copy, so it must be called again after each command to see a change.
  DeepLinkState& links() { return shell.app->links; }
  CloudRegistry registry() { return shell.app->clouds.registry.get(); }

  test::StartedShell shell;
  // An alias into shell, which must stay declared above it because members are initialised in
  // declaration order.
  test::RecordingPlatform& platform = shell.platform;
};

// One command and its expected answer. The result is raw JSON text, so "null" means success
// without a value, while an empty optional means there was no result at all. Each row sets one of
// the two, and both are compared, so a reply carrying both or neither fails.
struct CommandCase {
  std::string command;
  std::string args;
  std::optional<std::string> result;
  std::optional<std::string> error;
};

TEST_F(ShellCommands, ArgumentsAndRefusals) {
  // The expected text comes from the shell's own function, so the rows pin which command and key
  // are named, not the wording.
  auto invalid = [](std::string command, std::string key) { return invalid_argument(command, key); };
  // The index must be a whole number that fits 32 unsigned bits: 4294967295 is accepted, while
  // 4294967296, -1, 1.5 and the string "3" are refused. Keys are case-sensitive, and when two are
  // missing the error names the first one checked, as with the empty learn_cloud. The opener
  // compares the scheme exactly and refuses "HTTPS:", whereas open_oauth accepts it in the consent
  // test below. Rows containing alert(1) use the j delimiter because the characters )" would
  // otherwise end the raw string.
  const CommandCase cases[] = {
      {"learn_cloud", "{}", {}, invalid("learn_cloud", "index")},
      {"learn_cloud", R"({"index": "3", "server": "x"})", {}, invalid("learn_cloud", "index")},
      {"learn_cloud", R"({"index": -1, "server": "x"})", {}, invalid("learn_cloud", "index")},
      {"learn_cloud", R"({"index": 4294967296, "server": "x"})", {}, invalid("learn_cloud", "index")},
      {"learn_cloud", R"({"index": 1.5, "server": "x"})", {}, invalid("learn_cloud", "index")},
      {"learn_cloud", R"({"index": 3})", {}, invalid("learn_cloud", "server")},
      {"learn_cloud", R"({"index": 3, "server": null})", {}, invalid("learn_cloud", "server")},
      {"learn_cloud", R"({"index": 4294967295, "server": ""})", "null", {}},
      {"set_signed_in", R"({"signedin": true})", {}, invalid("set_signed_in", "signedIn")},
      {"set_signed_in", R"({"signedIn": 1})", {}, invalid("set_signed_in", "signedIn")},
      {"send_from_call", R"({"text": 3})", {}, invalid("send_from_call", "text")},
      {"call_listener_ready", R"({"ignored": 1})", "null", {}},
      {"set_avatar_icon", "{}", {}, invalid("set_avatar_icon", "face")},
      {"set_avatar_icon", R"({"face": "avatar-02"})", "null", {}},
      {"open_oauth", "{}", {}, invalid("open_oauth", "url")},
      {"open_oauth", R"({"url": "http://idp.example/consent"})", {}, std::string(HTTPS_ONLY)},
      {"open_oauth", R"j({"url": "javascript:alert(1)"})j", {}, std::string(HTTPS_ONLY)},
      {"open_oauth", R"({"url": "not a url"})", {}, std::string(HTTPS_ONLY)},
      {"auth_link_dialog", R"({"ask": true})", {}, invalid("auth_link_dialog", "message")},
      {"auth_link_dialog", R"({"message": "m"})", {}, invalid("auth_link_dialog", "ask")},
      {"take_sso_return", "{}", "null", {}},
      {"cancel_oauth_wait", "{}", "null", {}},
      {"toggle_mobile_view", R"({"ignored": 1})", "null", {}},
      {"plugin:opener|open_url", "{}", {}, invalid("plugin:opener|open_url", "url")},
      {"plugin:opener|open_url", R"j({"url": "javascript:alert(1)"})j", {}, "Not allowed to open url javascript:alert(1)"},
      {"plugin:opener|open_url", R"({"url": "file:///etc/passwd"})", {}, "Not allowed to open url file:///etc/passwd"},
      {"plugin:opener|open_url", R"({"url": "HTTPS://a.example"})", {}, "Not allowed to open url HTTPS://a.example"},
      {"plugin:opener|open_url", R"({"url": "ftp://a.example"})", {}, "Not allowed to open url ftp://a.example"},
      {"plugin:opener|open_url", R"({"url": "https://a.example/x"})", "null", {}},
      {"plugin:opener|open_url", R"({"url": "sms:+33600000000"})", "null", {}},
      // Names are matched byte for byte: the bridge answers a name it does not know.
      {"Learn_cloud", "{}", {}, "Command Learn_cloud not found"},
      {"learn_clouds", "{}", {}, "Command learn_clouds not found"},
      // The opener facility grants open_url only.
      {"plugin:opener|open_path", "{}", {}, "Command plugin:opener|open_path not allowed by ACL"},
  };
  // All rows run from main on one shell, so effects of accepted rows accumulate and are checked
  // after the loop.
  for (const auto& c : cases) {
    auto reply = call("main", c.command, c.args);
    EXPECT_EQ(reply.result_json, c.result) << c.command << " " << c.args;
    EXPECT_EQ(reply.error, c.error) << c.command << " " << c.args;
  }
  // Only the allowed addresses reached the opener.
  EXPECT_THAT(platform.calls_starting("open_url"),
              ElementsAre("open_url https://a.example/x", "open_url sms:+33600000000"));
  // The accepted learn_cloud row had an empty server, and it changed neither entry.
  EXPECT_EQ(registry().clouds, (std::vector<CloudEntry>{{0, "alpha.example"}, {3, "beta.example"}}));
}

TEST_F(ShellCommands, LearnCloudRecordsTheCallingWindowsInstance) {
  // The page claims instance 0; the call comes from the window of instance 3, whose server it is.
  EXPECT_EQ(call("cloud-3", "learn_cloud", R"({"index": 0, "server": "https://api.gamma.example/"})").result_json, "null");
  EXPECT_EQ(registry().clouds, (std::vector<CloudEntry>{{0, "alpha.example"}, {3, "api.gamma.example"}}));
  EXPECT_EQ(platform.windows.at("cloud-3").spec.title, "Kelvo — gamma.example");
  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n3\tapi.gamma.example\n");

  // The call panel is no instance window: nothing is recorded.
  platform.calls.clear();
  // The panel gets a plain null, not an error, and the index in its arguments is not used as a
  // fallback: entry 0 keeps its server.
  EXPECT_EQ(call("call", "learn_cloud", R"({"index": 0, "server": "https://evil.example"})").result_json, "null");
  EXPECT_EQ(registry().clouds[0], (CloudEntry{0, "alpha.example"}));
  EXPECT_THAT(platform.calls, IsEmpty());
}

// The title bar's phone button: the window whose page asked goes to the phone format and back.
TEST_F(ShellCommands, ToggleMobileViewSwapsTheCallingWindow) {
  // The two windows get different sizes so that swapping the wrong one would show. 1300 by 860
  // also differs from the 1280 by 800 a fresh shell holds as its saved size, so getting it back
  // proves that the size was saved on the way to the phone format.
  platform.windows.at("main").spec.inner_size = {1280, 800};
  platform.windows.at("cloud-3").spec.inner_size = {1300, 860};
  EXPECT_EQ(call("cloud-3", "toggle_mobile_view", "{}").result_json, "null");
  EXPECT_EQ(platform.windows.at("cloud-3").spec.inner_size, (platform::LogicalSize{420, 900}));
  EXPECT_EQ(platform.windows.at("main").spec.inner_size, (platform::LogicalSize{1280, 800}));
  EXPECT_EQ(call("cloud-3", "toggle_mobile_view", "{}").result_json, "null");
  EXPECT_EQ(platform.windows.at("cloud-3").spec.inner_size, (platform::LogicalSize{1300, 860}));
}

TEST_F(ShellCommands, SignedInStateOfThePrincipalPageControlsTheShortcuts) {
  // Sign-in reported by another instance's page must neither register shortcuts nor change the
  // tray.
  call("cloud-3", "set_signed_in", R"({"signedIn": true})");
  EXPECT_THAT(platform.calls, IsEmpty());
  EXPECT_FALSE(shell.app->tray.signed_in);

  call("main", "set_signed_in", R"({"signedIn": true})");
  EXPECT_TRUE(shell.app->tray.signed_in);
  // No window creation appears here because the fixture has already made the panel.
  EXPECT_THAT(platform.calls, ElementsAre("register_shortcut " + std::to_string(TEXT_CALL_SHORTCUT.id()),
                                          "register_shortcut " + std::to_string(VOICE_CALL_SHORTCUT.id())));

  // The panel is put on screen before sign-out, and the log is cleared afterwards so that this
  // call does not count. Signing out then has to remove both shortcuts and destroy the panel, in
  // that order.
  platform.show_panel(CALL_LABEL);
  platform.calls.clear();
  call("main", "set_signed_in", R"({"signedIn": false})");
  EXPECT_FALSE(shell.app->tray.signed_in);
  EXPECT_THAT(platform.calls, ElementsAre("unregister_shortcut " + std::to_string(TEXT_CALL_SHORTCUT.id()),
                                          "unregister_shortcut " + std::to_string(VOICE_CALL_SHORTCUT.id()),
                                          "destroy call"));
}

TEST_F(ShellCommands, SendFromCallIsRefusedUntilThePrincipalPageListens) {
  const std::string text = R"({"text": "Bonjour \"à\" vous"})";
  // Clears the log first, so that the search for scripts sent to main covers this attempt alone.
  // It is repeated after each step that must not yet open the way.
  auto refused = [&] {
    platform.calls.clear();
    auto reply = call("call", "send_from_call", text);
    EXPECT_EQ(reply.error, std::string(PRINCIPAL_NOT_READY));
    EXPECT_THAT(platform.calls_starting("evaluate main"), IsEmpty());  // nothing reaches a page that is not listening
  };
  // Main keeps its record after a close request, since the lookup following the refusal still
  // finds it.
  platform.window_event("main", platform::WindowEventKind::close_requested);
  refused();
  EXPECT_TRUE(platform.windows.at("main").visible);  // brought forward, so it loads and the user sees it

  // Loaded, but the web client is still booting: its listener is not attached yet.
  platform.page_load("main", PageLoad::finished);
  refused();
  // Another window's listener is not the principal page's.
  EXPECT_EQ(call("cloud-3", "call_listener_ready", "{}").result_json, "null");
  refused();

  EXPECT_EQ(call("main", "call_listener_ready", "{}").result_json, "null");
  platform.show_panel(CALL_LABEL);
  // Drops the show_panel entry, as the next expectation lists the complete log of one successful
  // send: main comes forward, the script runs, main comes forward again and the panel is hidden
  // last. Only the event's JSON is matched inside the script, with the quotes in the text still
  // escaped.
  platform.calls.clear();
  EXPECT_EQ(call("call", "send_from_call", text).result_json, "null");
  EXPECT_THAT(platform.calls, ElementsAre("show main", "focus main",
                                          HasSubstr(R"({"detail":"Bonjour \"à\" vous","name":"kelvo-call"})"),
                                          "show main", "focus main", "hide_panel call"));

  // A reload drops the listener with the page: the new page must report again.
  platform.page_load("main", PageLoad::started);
  refused();
  platform.page_load("main", PageLoad::finished);
  // Finishing the load is not enough; only the report from main itself lifts the refusal.
  refused();
  call("main", "call_listener_ready", "{}");
  EXPECT_EQ(call("call", "send_from_call", text).result_json, "null");

  // So does a destroyed window.
  (void)platform.destroy("main");
  platform.window_event("main", platform::WindowEventKind::destroyed);
  refused();
}

TEST_F(ShellCommands, OneConsentWaitAtATime) {
  // Main now holds the wait. Cloud-3 is refused, main may replace its own wait, and a cancel sent
  // from cloud-3 frees the place, so cloud-3's next request succeeds.
  EXPECT_EQ(call("main", "open_oauth", R"({"url": "HTTPS://idp.example/consent"})").result_json, "null");
  EXPECT_EQ(call("cloud-3", "open_oauth", R"({"url": "https://idp.example/b"})").error, std::string(OAUTH_BUSY));
  EXPECT_EQ(call("main", "open_oauth", R"({"url": "https://idp.example/again"})").result_json, "null");
  EXPECT_EQ(call("cloud-3", "cancel_oauth_wait", "{}").result_json, "null");
  EXPECT_EQ(call("cloud-3", "open_oauth", R"({"url": "https://idp.example/b"})").result_json, "null");
  EXPECT_EQ(links().oauth_wait.get()->window_label, "cloud-3");

  // An older wait no longer blocks.
  links().oauth_wait.with([](auto& wait) { wait->start -= OAUTH_WAIT_LIMIT; });
  EXPECT_EQ(call("main", "open_oauth", R"({"url": "https://idp.example/c"})").result_json, "null");

  // The browser cannot be opened: its error is the refusal and the wait stays as it was.
  platform.fail_open_url = "aucun navigateur";
  // Emptied first, so that the wait main has just started cannot answer busy before the browser is
  // tried.
  links().oauth_wait.set(std::nullopt);
  EXPECT_EQ(call("cloud-3", "open_oauth", R"({"url": "https://idp.example/d"})").error, "aucun navigateur");
  EXPECT_EQ(links().oauth_wait.get(), std::nullopt);
  // The failed opening is listed because it reached the platform. The busy refusal never did, so
  // address b appears once.
  EXPECT_THAT(platform.calls_starting("open_url"),
              ElementsAre("open_url HTTPS://idp.example/consent", "open_url https://idp.example/again",
                          "open_url https://idp.example/b", "open_url https://idp.example/c",
                          "open_url https://idp.example/d"));
}

TEST_F(ShellCommands, KeptSignOnReturnIsTakenOnceByItsWindow) {
  // Plants a return addressed to main. Cloud-3 asking first gets null without using it up, then
  // main receives it as a quoted JSON string, and a second request finds nothing.
  links().sso.with([](SsoReturns& sso) { sso.pending = SsoReturn{"main", "sso_code=a~b"}; });
  EXPECT_EQ(call("cloud-3", "take_sso_return", "{}").result_json, "null");
  EXPECT_EQ(call("main", "take_sso_return", "{}").result_json, R"("sso_code=a~b")");
  EXPECT_EQ(call("main", "take_sso_return", "{}").result_json, "null");
  // Asking also records the window as a listener, once each, although main asked twice.
  EXPECT_THAT(links().sso.get().listeners, ElementsAre("cloud-3", "main"));
}

TEST_F(ShellCommands, AuthLinkDialogAnswersWithTheButtonPressedOneDialogAtATime) {
  std::vector<platform::CommandReply> replies;
  // Calls the handler with a reply callback, because the answer may come only when a button is
  // pressed. The returned flag says that the name was recognised, not that a reply exists.
  auto ask = [&](std::string window, std::string args) {
    bool handled = platform.command_handler(platform::CommandCall{std::move(window), "auth_link_dialog", std::move(args)},
                                            [&](platform::CommandReply reply) { replies.push_back(reply); });
    EXPECT_TRUE(handled);
  };
  ask("cloud-3", R"({"message": "Continuer ?", "ask": true})");
  EXPECT_TRUE(replies.empty());  // the page waits for the user
  ASSERT_EQ(platform.dialogs.size(), 1u);
  const auto& asking = platform.dialogs[0].first;
  EXPECT_EQ(asking.title, "Lien de connexion");
  EXPECT_EQ(asking.message, "Continuer ?");
  EXPECT_EQ(asking.confirm_label, "Continuer");
  EXPECT_EQ(asking.cancel_label, "Annuler");

  // While it is on screen, any other request, from this page or another, is refused without a dialog.
  for (int round = 0; round < 20; ++round) ask(round % 2 ? "main" : "cloud-3", R"({"message": "Encore ?", "ask": true})");
  EXPECT_EQ(platform.dialogs.size(), 1u);
  ASSERT_EQ(replies.size(), 20u);
  for (const auto& reply : replies) EXPECT_EQ(reply.error, std::string(AUTH_LINK_DIALOG_BUSY));
  replies.clear();

  // Plays the user's choice through the callback stored with the dialog. The first request,
  // pending since before the 20 refusals, is answered now.
  platform.dialogs[0].second(false);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].result_json, "false");

  // Once answered, the next one shows.
  ask("cloud-3", R"({"message": "Ce lien a expiré.", "ask": false})");
  ASSERT_EQ(platform.dialogs.size(), 2u);
  const auto& telling = platform.dialogs[1].first;
  EXPECT_EQ(telling.message, "Ce lien a expiré.");
  EXPECT_EQ(telling.confirm_label, std::nullopt);
  EXPECT_EQ(telling.cancel_label, std::nullopt);
  platform.dialogs[1].second(true);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].result_json, "true");
}

}  // namespace
}  // namespace kelvo::shell
