#pragma once
// What the desktop session offers on its message bus, asked once at start-up to choose a facility's backend.

#include <gio/gio.h>

#include <string_view>

namespace kelvo::platform::gtk {

// The session bus, or nullptr when the session has none. The caller owns the reference.
GDBusConnection* session_bus();

// True when a program owns the name now, or the bus would start one on the first call to it.
bool name_offered(GDBusConnection* bus, const char* name, bool or_activatable);

// The one line on standard error that says a way into the program is missing on this session.
void report_missing_entry_point(std::string_view line);

}  // namespace kelvo::platform::gtk
