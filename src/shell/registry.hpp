// The instance registry: ids, names and titles of instances, and the files `clouds`, `next` and
// `principal` that keep it across restarts. Window, menu and dock effects of the registry's operations
// belong to their callers; the functions here change the registry and its files only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/state.hpp"
#include "shell/state_files.hpp"

namespace kelvo::shell {

inline constexpr std::string_view CLOUDS_FILE = "clouds";
inline constexpr std::string_view NEXT_FILE = "next";
inline constexpr std::string_view PRINCIPAL_FILE = "principal";
// Lines of `clouds` that could not be read, kept beside it since `clouds` is rewritten without them.
inline constexpr std::string_view UNREAD_CLOUDS_FILE = "clouds.unread";

// An unsigned 32-bit decimal id: an optional single "+", then one or more ASCII digits, nothing else.
std::optional<InstanceId> parse_id(std::string_view text);

// The id that follows `id`; after the largest id it starts again at 1, never at 0 (the window `main`).
InstanceId id_after(InstanceId id);

// A host that can be stored in the `clouds` file: no line break, tab or other control character, and
// none of "/", "?" or "#" that would turn the seeded server address into another one. May be empty.
bool is_storable_host(std::string_view host);

// The lines of a `clouds` text; a line that does not parse, is not UTF-8 or holds an unstorable host is
// skipped alone and returned, as it was written, among the unread ones (blank lines excepted).
struct CloudsText {
  std::vector<CloudEntry> entries;
  std::vector<std::string> unread;
};
CloudsText parse_clouds(std::string_view text);
std::string format_clouds(const std::vector<CloudEntry>& clouds);

// Reads the three files; a missing or malformed file gives its default. Unread lines of `clouds` are
// added to `clouds.unread` first, so no rewrite of `clouds` loses them.
CloudRegistry load_clouds(const ConfigDirectory& directory);
void save_clouds(const ConfigDirectory& directory, const std::vector<CloudEntry>& clouds);
void save_next(const ConfigDirectory& directory, InstanceId next);
void save_principal(const ConfigDirectory& directory, InstanceId principal);

// Whether a host is the default service's: its API host and its web host (which its web client reports)
// are the one instance.
bool is_default_service_host(std::string_view host);
// Display name of an instance: the host without one leading "api.", or the default service's name for
// either of its hosts.
std::string cloud_name(std::string_view host);
// Window title: "Kelvo" for an empty host, otherwise "Kelvo — " and the name.
std::string cloud_title(std::string_view host);
// The instance name given in a link, when the text is a bare lowercase host; absent otherwise.
std::optional<std::string> cloud_param(std::string_view text);
// The host an instance name from a link stands for: the name itself, or the default service's API host
// for its name.
std::string cloud_host(std::string_view name);
// The server addresses a page of the instance named `name` may hold ("https://" and a host): first the one
// its web client uses (for the default service, its web host), then any other for the same instance.
std::vector<std::string> instance_servers(std::string_view name);

// The bare host of a server address reported by a page: trimmed, without leading "https://" and
// "http://", without trailing "/". Absent when nothing is left.
std::optional<std::string> server_host(std::string_view server);

InstanceId principal_index(Clouds& clouds);
// The host of the first entry with this id; empty when there is none.
std::string host_of(Clouds& clouds, InstanceId id);
// The name of the first entry with this id; absent when there is none.
std::optional<std::string> name_of(Clouds& clouds, InstanceId id);

// Records the server reported by the page of instance `index`, writing `next` and `clouds` under the
// registry lock. Returns the recorded host when the registry changed (the caller then retitles the
// window and rebuilds the menu); absent when the host is empty, unchanged or cannot be stored.
std::optional<std::string> learn_instance_host(Clouds& clouds, const ConfigDirectory& directory, InstanceId index,
                                               std::string_view server);

// The first instance whose display name is exactly `name`.
std::optional<InstanceId> find_instance_named(Clouds& clouds, std::string_view name);

// The instance a sign-in link names: the first whose display name is `name`, or else a new entry with
// a new id and the host `name` stands for, written to `next` and `clouds`. Absent when that host cannot
// be stored.
struct NamedInstance {
  InstanceId id = 0;
  bool added = false;
};
std::optional<NamedInstance> find_or_add_instance(Clouds& clouds, const ConfigDirectory& directory, std::string_view name);

struct ForgottenInstance {
  bool was_principal = false;
};
// Removes every entry of `id` and writes `clouds`. Absent when `id` is 0 or not in the registry.
std::optional<ForgottenInstance> forget_instance_entry(Clouds& clouds, const ConfigDirectory& directory, InstanceId id);

// The confirmation shown before forgetting an instance named `name`.
struct ForgetDialog {
  std::string title;
  std::string message;
  std::string confirm;
  std::string cancel;
};
ForgetDialog forget_dialog(std::string_view name);

// Makes `id` the principal instance and writes `principal`. False when it already was.
bool set_principal_id(Clouds& clouds, const ConfigDirectory& directory, InstanceId id);

// Takes the id for a new instance window and writes the following one to `next`. The id is never 0
// and never one that the registry lists.
InstanceId take_next_id(Clouds& clouds, const ConfigDirectory& directory);

}  // namespace kelvo::shell
