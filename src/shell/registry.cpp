/*
 * Loads the instance list from its state files, answers questions about it and writes it back as
 * it changes. Shared state is reached through registry.with, and an operation that changes it
 * writes the files before leaving that call, so files and memory change in the same order. Names
 * are not stored: cloud_name derives them from the host at each lookup. New ids start from `next`,
 * which moves past each id handed out, while free_id_from steps over the ones already listed.
 */
#include "shell/registry.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app_configuration.hpp"
#include "shell/utf8.hpp"

namespace kelvo::shell {

std::optional<InstanceId> parse_id(std::string_view text) {
  // Only one "+" is dropped: "+5" gives 5, while "++5" still starts with "+" and fails the digit
  // test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  InstanceId id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Digits alone are not enough: "4294967296" passes the test above but does not fit 32 bits, and
  // from_chars reports it here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

InstanceId id_after(InstanceId id) { return id == std::numeric_limits<InstanceId>::max() ? 1 : id + 1; }

bool is_storable_host(std::string_view host) {
  return std::ranges::none_of(host, [](char c) {
    // Where char is signed, the bytes of a non-ASCII letter are negative and would count as below
    // 0x20; the cast keeps such hosts storable.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || c == '/' || c == '?' || c == '#';
  });
}

namespace {

InstanceId computed_next(const std::vector<CloudEntry>& clouds) {
  if (clouds.empty()) return 1;
  // Order in the file does not matter: ids 2, 7 and 4 give 8. If the largest possible id is listed
  // the result wraps to 1, which may itself be taken, so callers that hand out ids still go
  // through free_id_from.
  auto largest = std::ranges::max(clouds, {}, &CloudEntry::id).id;
  return id_after(largest);
}

bool listed(const std::vector<CloudEntry>& clouds, InstanceId id) {
  return std::ranges::any_of(clouds, [id](const CloudEntry& entry) { return entry.id == id; });
}

std::optional<InstanceId> read_id_file(const ConfigDirectory& directory, std::string_view name) {
  auto text = read_state_file(directory.file(name));
  if (!text) return std::nullopt;
  // Trimming lets a file that ends in a line break be read. A missing file and a malformed one
  // look the same to the caller.
  return parse_id(trim_ascii_whitespace(*text));
}

// Adds the lines `clouds.unread` does not hold yet, so that each one is kept once however often it is read.
void keep_unread_lines(const ConfigDirectory& directory, const std::vector<std::string>& unread) {
  if (unread.empty()) return;
  const auto file = directory.file(UNREAD_CLOUDS_FILE);
  const std::string kept = read_state_file(file).value_or("");
  std::string text = kept;
  // Without this break, a kept text whose last line is unfinished would run together with the
  // first line added.
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  for (const auto& line : unread) {
    // The line breaks on both sides force a whole-line match, so "x1" is not taken for present
    // because "x12" is. The search runs on the growing text, which also drops repeats within
    // `unread` itself.
    if (("\n" + text).find("\n" + line + "\n") == std::string::npos) text += line + "\n";
  }
  if (text != kept) (void)write_state_file(file, text);
}

// The free id at or after `from`, skipping 0 and the ids the registry lists.
InstanceId free_id_from(const std::vector<CloudEntry>& clouds, InstanceId from) {
  // With 5 and 6 listed, starting at 5 gives 7. The search wraps past the largest id, so it ends
  // as long as one id is free.
  InstanceId id = from == 0 ? 1 : from;
  while (listed(clouds, id)) id = id_after(id);
  return id;
}

}  // namespace

CloudsText parse_clouds(std::string_view text) {
  CloudsText parsed;
  while (!text.empty()) {
    auto end = text.find('\n');
    const auto written = text.substr(0, end);
    // The last line may lack its line break; taking the whole rest then empties `text` and ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    auto line = written;
    // Only `line` loses the carriage return of a CRLF ending. `written` keeps it, so an unread
    // line is preserved byte for byte.
    if (line.ends_with('\r')) line.remove_suffix(1);

    auto tab = line.find('\t');
    auto id = tab == std::string_view::npos ? std::nullopt : parse_id(line.substr(0, tab));
    // The split is at the first tab. A second one stays in the host, where is_storable_host
    // refuses it as a control character.
    auto host = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    // Repeated ids and the id 0 are accepted, in file order; lookups by id then take the first
    // match. An empty host is an entry too, so an id and a tab are enough.
    if (id && is_storable_host(host) && is_valid_utf8(host)) {
      parsed.entries.push_back({*id, std::string(host)});
    } else if (!trim_ascii_whitespace(written).empty()) {
      parsed.unread.emplace_back(written);
    }
  }
  return parsed;
}

std::string format_clouds(const std::vector<CloudEntry>& clouds) {
  std::string text;
  for (const auto& entry : clouds) {
    text += std::to_string(entry.id);
    text += '\t';
    text += entry.host;
    text += '\n';
  }
  return text;
}

CloudRegistry load_clouds(const ConfigDirectory& directory) {
  CloudRegistry registry;
  if (auto text = read_state_file(directory.file(CLOUDS_FILE))) {
    auto parsed = parse_clouds(*text);
    keep_unread_lines(directory, parsed.unread);
    registry.clouds = std::move(parsed.entries);
  }
  registry.next = computed_next(registry.clouds);
  // The larger value wins. With 4 as the largest listed id, a saved 9 stays 9, so forgotten ids
  // from 5 to 8 are not reused, while a stale 3 is raised to 5.
  if (auto saved = read_id_file(directory, NEXT_FILE)) registry.next = std::max(*saved, registry.next);
  auto principal = read_id_file(directory, PRINCIPAL_FILE);
  // A principal that `clouds` no longer lists becomes 0 in memory; the file keeps its old value
  // until save_principal runs.
  registry.principal = principal && *principal != 0 && listed(registry.clouds, *principal) ? *principal : 0;
  return registry;
}

void save_clouds(const ConfigDirectory& directory, const std::vector<CloudEntry>& clouds) {
  write_state_file(directory.file(CLOUDS_FILE), format_clouds(clouds));
}

void save_next(const ConfigDirectory& directory, InstanceId next) {
  write_state_file(directory.file(NEXT_FILE), std::to_string(next));
}

void save_principal(const ConfigDirectory& directory, InstanceId principal) {
  write_state_file(directory.file(PRINCIPAL_FILE), std::to_string(principal));
}

bool is_default_service_host(std::string_view host) {
  const auto& service = configuration::default_service();
  return host == service.api_host || host == service.web_host;
}

std::string cloud_name(std::string_view host) {
  // Tested before the "api." rule, so both hosts of the default service give its configured name
  // and not a shortened host.
  if (is_default_service_host(host)) return configuration::default_service().instance_name;
  // "api.example.org" and "example.org" therefore share one name, and a search by name finds
  // whichever is listed first.
  if (host.starts_with("api.")) host.remove_prefix(4);
  return std::string(host);
}

std::string cloud_title(std::string_view host) {
  if (host.empty()) return std::string(configuration::PRODUCT_NAME);
  return std::string(configuration::PRODUCT_NAME) + " — " + cloud_name(host);
}

namespace {

bool is_ipv4_dotted(std::string_view text) {
  int parts = 0;
  while (true) {
    auto dot = text.find('.');
    auto part = text.substr(0, dot);
    // The limit of three characters, with the digit test below, keeps std::stoi from throwing. A
    // leading zero is refused, so "01" fails while "0" passes.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    if (!std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // "1.2.3" ends here with three parts. "1.2.3.4." never arrives, since its empty fifth part is
  // refused above.
  return parts == 4;
}

}  // namespace

// A name is accepted only when it is already the host that URL parsing of "https://" + text would give
// back unchanged: lowercase letters, digits, "-", "_" and ".", no user, port, path, query or fragment.
// A last label made of digits is an IPv4 address and must then be in canonical dotted form.
std::optional<std::string> cloud_param(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool plain = std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
  if (!plain || text.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  // One final dot is set aside only to find the last label. "10.0.0.1." thus counts as numeric,
  // and is then refused because the full text, dot included, goes to is_ipv4_dotted.
  // "example.org." passes and keeps its dot.
  auto trimmed = text.ends_with('.') ? text.substr(0, text.size() - 1) : text;
  auto last_dot = trimmed.rfind('.');
  auto last = last_dot == std::string_view::npos ? trimmed : trimmed.substr(last_dot + 1);
  bool numeric_end = !last.empty() && std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; });
  if (numeric_end && !is_ipv4_dotted(text)) return std::nullopt;
  return cloud_name(text);
}

// This does not undo cloud_name for other hosts: "api.example.org" is named "example.org", and
// that name gives "example.org" here.
std::string cloud_host(std::string_view name) {
  const auto& service = configuration::default_service();
  return name == service.instance_name ? service.api_host : std::string(name);
}

std::vector<std::string> instance_servers(std::string_view name) {
  const auto& service = configuration::default_service();
  if (name == service.instance_name) return {"https://" + service.web_host, "https://" + service.api_host};
  return {"https://" + std::string(name)};
}

std::optional<std::string> server_host(std::string_view server) {
  auto host = trim_ascii_whitespace(server);
  while (host.starts_with("https://")) host.remove_prefix(8);
  while (host.starts_with("http://")) host.remove_prefix(7);
  while (host.ends_with('/')) host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

InstanceId principal_index(Clouds& clouds) {
  return clouds.registry.with([](CloudRegistry& registry) { return registry.principal; });
}

// An entry with an empty host looks like a missing one here; name_of tells the two apart.
std::string host_of(Clouds& clouds, InstanceId id) {
  return clouds.registry.with([id](CloudRegistry& registry) {
    auto it = std::ranges::find(registry.clouds, id, &CloudEntry::id);
    return it == registry.clouds.end() ? std::string() : it->host;
  });
}

std::optional<std::string> name_of(Clouds& clouds, InstanceId id) {
  return clouds.registry.with([id](CloudRegistry& registry) -> std::optional<std::string> {
    auto it = std::ranges::find(registry.clouds, id, &CloudEntry::id);
    if (it == registry.clouds.end()) return std::nullopt;
    return cloud_name(it->host);
  });
}

std::optional<std::string> learn_instance_host(Clouds& clouds, const ConfigDirectory& directory, InstanceId index,
                                               std::string_view server) {
  auto host = server_host(server);
  if (!host || !is_storable_host(*host)) return std::nullopt;
  return clouds.registry.with([&](CloudRegistry& registry) -> std::optional<std::string> {
    auto known = std::ranges::find(registry.clouds, index, &CloudEntry::id);
    if (known != registry.clouds.end() && known->host == *host) return std::nullopt;
    // Removing every entry of this id before adding one leaves no duplicates, and moves an
    // instance whose host changed to the end of the list.
    std::erase_if(registry.clouds, [index](const CloudEntry& entry) { return entry.id == index; });
    registry.clouds.push_back({index, *host});
    // A page can report for an id at or beyond `next`: index 7 with `next` at 5 moves it to 8, so
    // 7 is not handed out again.
    if (index >= registry.next) {
      registry.next = id_after(index);
      save_next(directory, registry.next);
    }
    save_clouds(directory, registry.clouds);
    return host;
  });
}

std::optional<InstanceId> find_instance_named(Clouds& clouds, std::string_view name) {
  return clouds.registry.with([name](CloudRegistry& registry) -> std::optional<InstanceId> {
    auto it = std::ranges::find_if(registry.clouds, [name](const CloudEntry& entry) { return cloud_name(entry.host) == name; });
    if (it == registry.clouds.end()) return std::nullopt;
    return it->id;
  });
}

std::optional<NamedInstance> find_or_add_instance(Clouds& clouds, const ConfigDirectory& directory, std::string_view name) {
  return clouds.registry.with([&](CloudRegistry& registry) -> std::optional<NamedInstance> {
    // Search and insertion share one registry.with call, so two links with the same new name
    // cannot both add an entry.
    auto it = std::ranges::find_if(registry.clouds, [name](const CloudEntry& entry) { return cloud_name(entry.host) == name; });
    if (it != registry.clouds.end()) return NamedInstance{it->id, false};
    const std::string host = cloud_host(name);
    if (host.empty() || !is_storable_host(host)) return std::nullopt;
    InstanceId id = free_id_from(registry.clouds, registry.next);
    registry.next = id_after(id);
    registry.clouds.push_back({id, host});
    // A stop between these two writes only skips an id.
    save_next(directory, registry.next);
    save_clouds(directory, registry.clouds);
    return NamedInstance{id, true};
  });
}

std::optional<ForgottenInstance> forget_instance_entry(Clouds& clouds, const ConfigDirectory& directory, InstanceId id) {
  // Refused even if `clouds` lists an entry with id 0, which parse_clouds allows.
  if (id == 0) return std::nullopt;
  return clouds.registry.with([&](CloudRegistry& registry) -> std::optional<ForgottenInstance> {
    if (std::erase_if(registry.clouds, [id](const CloudEntry& entry) { return entry.id == id; }) == 0) {
      return std::nullopt;
    }
    save_clouds(directory, registry.clouds);
    // registry.principal still holds the removed id at this point. The flag tells the caller, who
    // can pick another with set_principal_id.
    return ForgottenInstance{registry.principal == id};
  });
}

ForgetDialog forget_dialog(std::string_view name) {
  const std::string shown(name);
  return ForgetDialog{
      .title = "Oublier " + shown + " ?",
      .message = shown + " sera retirée de cette application et sa fenêtre sera fermée.\n\n"
                         "Aucune donnée de l’instance ne sera supprimée.",
      .confirm = "Oublier",
      .cancel = "Annuler",
  };
}

bool set_principal_id(Clouds& clouds, const ConfigDirectory& directory, InstanceId id) {
  return clouds.registry.with([&](CloudRegistry& registry) {
    // Compared with memory only, and the id is not looked up in the list: an unlisted one is
    // saved, but load_clouds reads it back as 0.
    if (registry.principal == id) return false;
    registry.principal = id;
    save_principal(directory, id);
    return true;
  });
}

// Adds no entry: the id is listed once learn_instance_host records a server for it. Moving `next`
// at once gives two windows opened before that different ids.
InstanceId take_next_id(Clouds& clouds, const ConfigDirectory& directory) {
  return clouds.registry.with([&](CloudRegistry& registry) {
    InstanceId id = free_id_from(registry.clouds, registry.next);
    registry.next = id_after(id);
    save_next(directory, registry.next);
    return id;
  });
}

}  // namespace kelvo::shell
