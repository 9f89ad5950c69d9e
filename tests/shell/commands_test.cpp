/*
 * Checks how commands sent by pages are dispatched, using `learn_cloud` as the example. Each test
 * sends a name and a JSON text through the recording platform, then looks at the reply, which
 * carries either a result or an error. Several also read the registry, to see that a refused
 * command left it unchanged.
 */
#include "shell/commands.hpp"

#include <gtest/gtest.h>

#include "shell/registry.hpp"
#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

// The dispatcher as start-up assembles it, with the shell's real commands.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
  }
  // Returns a copy, so each call shows the registry as it is at that moment.
  CloudRegistry registry() { return shell.app->clouds.registry.get(); }
  test::StartedShell shell;
};

TEST_F(Commands, AnswersThroughTheBridgeWithTheCallingWindow) {
  // The page names instance 0; the bridge says the call comes from the window of instance 3.
  auto reply = shell.platform.command("cloud-3", "learn_cloud", R"({"index": 0, "server": "https://x.example"})");
  EXPECT_EQ(reply.result_json, "null");
  EXPECT_EQ(reply.error, std::nullopt);
  // The entry is filed under 3, the calling window's instance, not the index 0 in the arguments,
  // and the server is stored without its scheme.
  EXPECT_EQ(registry().clouds, (std::vector<CloudEntry>{{3, "x.example"}}));
}

TEST_F(Commands, NamesAreMatchedExactly) {
  for (std::string name : {"Learn_cloud", "learn_cloudx", "learn_clou", ""}) {
    auto reply = shell.platform.command("main", name, "{}");
    EXPECT_EQ(reply.error, "Command " + name + " not found") << name;
  }
}

TEST_F(Commands, RejectsArgumentsThatAreNotAnObject) {
  // `null`, `3` and `[]` are valid JSON but not objects, so they get the same error as text that
  // does not parse.
  for (std::string args : {"[]", "3", "not json", "", "null"}) {
    auto reply = shell.platform.command("main", "learn_cloud", args);
    EXPECT_EQ(reply.error, "invalid args for command learn_cloud: not a JSON object") << args;
    EXPECT_EQ(reply.result_json, std::nullopt) << args;
  }
  EXPECT_TRUE(registry().clouds.empty());
}

TEST_F(Commands, ArgumentErrorsNameTheKeyAndTheCommand) {
  // The index is the string "3": a key of the wrong type is reported, not converted to a number.
  auto reply = shell.platform.command("main", "learn_cloud", R"({"index": "3", "server": "https://x.example"})");
  EXPECT_EQ(reply.error, "invalid args `index` for command `learn_cloud`");
  EXPECT_TRUE(registry().clouds.empty());
}

}  // namespace
}  // namespace kelvo::shell
