/*
 * Prints which shared state type was used too early or registered twice, then aborts, so neither
 * function returns.
 */
#include "shell/state.hpp"

#include <cstdio>
#include <cstdlib>

namespace kelvo::shell {

void SharedState::fail_missing(const char* type) {
  std::fprintf(stderr, "shared state %s used before it was registered\n", type);
  std::abort();
}

void SharedState::fail_twice(const char* type) {
  std::fprintf(stderr, "shared state %s registered twice\n", type);
  std::abort();
}

}  // namespace kelvo::shell
