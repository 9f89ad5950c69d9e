#include "shell/commands.hpp"

#include <gtest/gtest.h>

#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.start();
    shell.app->commands.add("learn_cloud", [this](App&, const std::string& window, const nlohmann::json& args,
                                                  platform::Responder respond) {
      seen_window = window;
      if (!args.contains("index") || !args["index"].is_number_unsigned()) {
        respond(platform::CommandReply::failure(invalid_argument("learn_cloud", "index")));
        return;
      }
      respond(platform::CommandReply::value(args["index"].dump()));
    });
  }
  test::StartedShell shell;
  std::string seen_window;
};

TEST_F(Commands, AnswersThroughTheBridgeWithTheCallingWindow) {
  auto reply = shell.platform.command("cloud-3", "learn_cloud", R"({"index": 3, "server": "x"})");
  EXPECT_EQ(reply.result_json, "3");
  EXPECT_EQ(seen_window, "cloud-3");
}

TEST_F(Commands, NamesAreMatchedExactly) {
  for (std::string name : {"Learn_cloud", "learn_cloudx", "learn_clou", ""}) {
    auto reply = shell.platform.command("main", name, "{}");
    EXPECT_EQ(reply.error, "Command " + name + " not found") << name;
  }
}

TEST_F(Commands, RejectsArgumentsThatAreNotAnObject) {
  for (std::string args : {"[]", "3", "not json", ""}) {
    auto reply = shell.platform.command("main", "learn_cloud", args);
    ASSERT_TRUE(reply.error) << args;
    EXPECT_NE(reply.error->find("learn_cloud"), std::string::npos);
  }
}

TEST_F(Commands, ArgumentErrorsNameTheKeyAndTheCommand) {
  auto reply = shell.platform.command("main", "learn_cloud", R"({"index": "3"})");
  EXPECT_EQ(reply.error, "invalid args `index` for command `learn_cloud`");
}

}  // namespace
}  // namespace kelvo::shell
