// The setup hook: runs once on the main thread when the event loop is ready, before any window exists.
#pragma once

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

// Fills in the five shared records in their order, builds the status item, then opens the principal
// instance's window and the call panel.
// A failure stops the application.
platform::Status run_setup(App& app);

}  // namespace kelvo::shell
