/*
 * Keeps the desktop portal's global shortcuts in step with a wanted set and passes presses and
 * releases to the handler. bind() stores the set and queues one sync(), which closes the old
 * session and starts a two-step exchange: CreateSession, whose result on_session() turns into
 * BindShortcuts. request() files a callback under the path its answer will come on, and
 * on_signal() brings that answer back through answer(). busy_ lets one exchange run at a time; a
 * set changed during binding is picked up by the sync() that follows it.
 */
#include "platform/gtk/portal_shortcuts.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace kelvo::platform::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

struct Call {
  PortalShortcuts* self;
  std::string request_path;
};

void add_text(GVariantBuilder& options, const char* key, const std::string& value) {
  g_variant_builder_add(&options, "{sv}", key, g_variant_new_string(value.c_str()));
}

}  // namespace

// handler is kept by reference and must outlive this object. The Response subscription has no path
// filter, so answer() drops the paths it does not know.
PortalShortcuts::PortalShortcuts(GDBusConnection* bus, const ShortcutHandler& handler, ShortcutDescriber describe)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      handler_(handler),
      describe_(std::move(describe)),
      cancellable_(g_cancellable_new()) {
  // Every request's answer comes as a Response signal on a path the caller names in advance (its token).
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_, kPortalName, kRequestInterface, "Response",
                                                              nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                                              this, nullptr));
  for (const char* signal : {"Activated", "Deactivated"}) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_, kPortalName, kShortcutsInterface, signal,
                                                                kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                on_signal, this, nullptr));
  }
}

// Cancelling makes calls still under way finish with a cancelled error, on which their callbacks
// leave this object alone. The idle source and the signals carry its pointer too, so they are
// detached as well.
PortalShortcuts::~PortalShortcuts() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (idle_) g_source_remove(idle_);
  for (guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
  close_session();
  g_object_unref(bus_);
}

// The key goes last and in lower case: Shift and Super with K give "SHIFT+LOGO+k". The cast to
// unsigned char keeps tolower within the range it is defined for.
std::string PortalShortcuts::trigger(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers & kControl) text += "CTRL+";
  if (shortcut.modifiers & kAlt) text += "ALT+";
  if (shortcut.modifiers & kShift) text += "SHIFT+";
  if (shortcut.modifiers & kSuper) text += "LOGO+";
  return text + static_cast<char>(std::tolower(static_cast<unsigned char>(shortcut.key)));
}

std::string PortalShortcuts::shortcut_id(const Shortcut& shortcut) { return std::to_string(shortcut.id()); }

// Reads the interface's version property; a reply counts as yes whatever its value, and an error
// other than cancellation as no. The callback's unique_ptr frees the Answer even when it is not
// called.
void PortalShortcuts::ask_offered(GDBusConnection* bus, GCancellable* cancellable, Answer answer) {
  g_dbus_connection_call(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
      cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) g_variant_unref(reply);
        bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        if (!cancelled) (*answer)(reply != nullptr);
      },
      new Answer(std::move(answer)));
}

void PortalShortcuts::bind(std::vector<Shortcut> shortcuts) {
  wanted_ = std::move(shortcuts);
  if (idle_) return;
  idle_ = g_idle_add(
      +[](gpointer data) {
        auto* self = static_cast<PortalShortcuts*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so its id must be forgotten, or the
        // destructor would remove it again and bind() would queue nothing more.
        self->idle_ = 0;
        self->sync();
        return G_SOURCE_REMOVE;
      },
      this);
}

// One portal session per bound set: a changed set closes the session and binds the new set in a new one,
// since a session's shortcuts cannot be unbound one by one.
void PortalShortcuts::sync() {
  if (busy_ || wanted_ == bound_) return;
  // This also clears bound_, so an empty wanted set ends here with both sets equal and no session
  // open.
  close_session();
  if (wanted_.empty()) return;
  busy_ = true;
  std::string token = "kelvo" + std::to_string(++next_token_);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  add_text(options, "handle_token", token);
  add_text(options, "session_handle_token", token);
  request("CreateSession", g_variant_new("(a{sv})", &options), token,
          [this](guint32 code, GVariant* results) { on_session(code == 0 ? results : nullptr); });
}

void PortalShortcuts::on_session(GVariant* results) {
  // The handle is a string in the portal's description and an object path in some portals.
  const char* handle = nullptr;
  if (results) {
    if (!g_variant_lookup(results, "session_handle", "&s", &handle)) g_variant_lookup(results, "session_handle", "&o", &handle);
  }
  // The lookup leaves handle null when the key is absent or has another type, so a refusal, a
  // missing handle and a malformed path all end here.
  if (!handle || !g_variant_is_object_path(handle)) {
    busy_ = false;  // refused: tried again when the set changes
    return;
  }
  // Copied, since handle points into results, which on_signal() releases after the callback.
  session_ = handle;
  // Records what is really sent, as wanted_ may change before the answer. If it is A at sending
  // and B at the answer, bound_ becomes A and the next sync() binds B.
  std::vector<Shortcut> binding = wanted_;
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Shortcut& shortcut : binding) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    add_text(properties, "description", describe_(shortcut));
    add_text(properties, "preferred_trigger", trigger(shortcut));
    g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut_id(shortcut).c_str(), &properties);
  }
  std::string token = "kelvo" + std::to_string(++next_token_);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  add_text(options, "handle_token", token);
  request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
          [this, binding](guint32, GVariant*) {
            // Bound or declined by the user: either way not asked again until the set changes.
            busy_ = false;
            bound_ = binding;
            sync();
          });
}

void PortalShortcuts::close_session() {
  if (!session_.empty()) {
    // Nothing waits for the reply, and no cancellable is passed, so the destructor can still send
    // this after cancelling cancellable_.
    g_dbus_connection_call(bus_, kPortalName, session_.c_str(), kSessionInterface, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
  session_.clear();
  bound_.clear();
}

// For the unique name ":1.42" and the token "kelvo1" the path is
// /org/freedesktop/portal/desktop/request/1_42/kelvo1. The callback is stored before the call goes
// out, so it is in place however soon the Response comes.
void PortalShortcuts::request(const char* method, GVariant* parameters, const std::string& token, Response done) {
  // The request's path: the caller's unique bus name without ':' and with '_' for '.', then the token.
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;
  std::ranges::replace(sender, '.', '_');
  std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  pending_.insert_or_assign(path, std::move(done));
  g_dbus_connection_call(
      bus_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (cancelled) return;  // the object is gone
        // The call itself failed, so a non-zero code stands in for a Response; otherwise the
        // callback would stay pending and busy_ would stay set.
        call->self->answer(call->request_path, 2, nullptr);
      },
      new Call{this, path});
}

void PortalShortcuts::answer(const std::string& request_path, guint32 code, GVariant* results) {
  auto it = pending_.find(request_path);
  if (it == pending_.end()) return;
  // Taken out of the map before it runs, since the callback may file the next request there; a
  // second answer for the same path then finds nothing.
  Response done = std::move(it->second);
  pending_.erase(it);
  done(code, results);
}

void PortalShortcuts::on_signal(GDBusConnection*, const char*, const char* path, const char*, const char* signal,
                                GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalShortcuts*>(data);
  if (std::string_view(signal) == "Response") {
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    self->answer(path, code, results);
    g_variant_unref(results);
    return;
  }
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
  // Signals of a session already closed here are dropped. Within the current one the id is matched
  // against bound_, which stays empty until BindShortcuts has been answered.
  if (self->session_ != session) return;
  auto it = std::ranges::find_if(self->bound_, [&](const Shortcut& s) { return shortcut_id(s) == id; });
  if (it == self->bound_.end() || !self->handler_) return;
  Shortcut shortcut = *it;  // the handler may unbind it
  self->handler_(shortcut, std::string_view(signal) == "Activated" ? ShortcutState::pressed : ShortcutState::released);
}

}  // namespace kelvo::platform::gtk
