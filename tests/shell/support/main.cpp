// The shell tests' program; the updater's requests run in a child of it, as in the real program.
#include <gmock/gmock.h>

#include "shell/https.hpp"

int main(int argc, char** argv) {
  if (auto status = kelvo::shell::run_https_helper(argc, argv)) return *status;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
