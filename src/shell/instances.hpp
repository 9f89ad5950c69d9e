// What the user does with the known instances from the menu: choose the principal instance, forget one
// (after a confirmation). The registry's own rules are in registry.hpp; here are their window, call panel
// and menu effects.
#pragma once

#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

// Makes `id` the principal instance: writes `principal`, rebuilds the call panel on its data store, asks
// its page whether it is signed in, shows its assistant's face, and rebuilds the menu (also when it already was, to restore the ticks).
void set_principal(App& app, InstanceId id);
// Removes the instance and closes its window; forgetting the principal instance makes 0 the principal.
void forget_cloud(App& app, InstanceId id);
// Asks "Oublier … ?" and forgets the instance when the user confirms. Nothing for 0 or an unknown id.
void confirm_forget_cloud(App& app, InstanceId id);

}  // namespace kelvo::shell
