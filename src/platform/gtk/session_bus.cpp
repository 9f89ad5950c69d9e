/*
 * Asks the bus daemon, in blocking calls of at most two seconds each, whether a name is owned or
 * can be started, with a failed call counted as no, and prints the line for a missing way in.
 */
#include "platform/gtk/session_bus.hpp"

#include <cerrno>
#include <cstdio>

namespace kelvo::platform::gtk {

GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

namespace {

bool bus_answers_true(GDBusConnection* bus, const char* method, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", method, g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean answer = FALSE;
  g_variant_get(reply, "(b)", &answer);
  g_variant_unref(reply);
  return answer;
}

bool activatable(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  bool found = false;
  // Borrowed from the reply by "&s", so the reply is released only after the search.
  const char* each = nullptr;
  while (!found && g_variant_iter_next(names, "&s", &each)) found = g_strcmp0(each, name) == 0;
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return found;
}

}  // namespace

bool name_offered(GDBusConnection* bus, const char* name, bool or_activatable) {
  if (!bus) return false;
  // The second call is made only when the first gives no and or_activatable is set, so asking can
  // take up to about four seconds.
  return bus_answers_true(bus, "NameHasOwner", name) || (or_activatable && activatable(bus, name));
}

void report_missing_entry_point(std::string_view line) {
  // The view need not end in a zero byte, so its length is passed as the precision.
  std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name, static_cast<int>(line.size()), line.data());
}

}  // namespace kelvo::platform::gtk
