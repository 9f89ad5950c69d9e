/*
 * Builds the application menu bar as a tree of `MenuItem` values and hands the finished tree to
 * the platform. Small builders fill one item each, `cloud_submenu` turns the registry into the
 * instance menu, and `build_menu` joins the menus using the app's current state. The tree is built
 * from scratch on each call and not kept here, so a registry change needs another `install_menu`
 * or `rebuild_menu` to show. Ids identify the items: fixed names for plain commands, a prefix plus
 * an instance id for instance items.
 */
#include "shell/menu.hpp"

#include <algorithm>
#include <tuple>

#include "shell/app.hpp"
#include "shell/registry.hpp"

namespace kelvo::shell {

namespace {

using platform::MenuItem;
using platform::PredefinedItem;

// The item is identified by `which` and gets no id here; the text is the label to show for it.
MenuItem predefined(PredefinedItem which, std::string text) {
  MenuItem entry;
  entry.kind = MenuItem::Kind::predefined;
  entry.predefined = which;
  entry.text = std::move(text);
  return entry;
}

// Used as a placeholder in a list that would otherwise be empty, so its id names no instance.
MenuItem disabled(std::string_view id, std::string text) {
  MenuItem entry = menu_item(id, std::move(text));
  entry.enabled = false;
  return entry;
}

MenuItem submenu(std::string text, std::vector<MenuItem> items) {
  MenuItem entry;
  entry.kind = MenuItem::Kind::submenu;
  entry.text = std::move(text);
  entry.items = std::move(items);
  return entry;
}

// Instance 3 with the prefix "cloud-open:" gives "cloud-open:3"; a reader of the id has to strip
// the same prefix before parsing the number.
std::string id_item(std::string_view prefix, InstanceId id) { return std::string(prefix) + std::to_string(id); }

}  // namespace

// Leaves `kind` at the default of `MenuItem`; `check_menu_item` and `disabled` start from this
// item and change what differs.
MenuItem menu_item(std::string_view id, std::string text, std::optional<std::string> accelerator) {
  MenuItem entry;
  entry.id = std::string(id);
  entry.text = std::move(text);
  entry.accelerator = std::move(accelerator);
  return entry;
}

MenuItem check_menu_item(std::string_view id, std::string text, std::optional<bool> checked) {
  MenuItem entry = menu_item(id, std::move(text));
  entry.kind = MenuItem::Kind::check;
  entry.checked = checked;
  return entry;
}

MenuItem menu_separator() { return predefined(PredefinedItem::separator, {}); }

// Works on a copy of the registry's list, because sorting and removing duplicates must not reorder
// the registry itself.
MenuItem cloud_submenu(const CloudRegistry& registry) {
  const InstanceId principal = registry.principal;
  // With principal 3 and entries 0 (host a), 1 (host b) and 3 (host a), the first sort gives 3, 0,
  // 1, since false sorts before true in the tuple. Dropping repeated hosts leaves 3, 1, and the
  // last sort gives the menu order 1, 3.
  std::vector<CloudEntry> entries = registry.clouds;
  // One entry per host: the principal instance first among equal hosts, else the lowest id.
  std::ranges::sort(entries, {}, [principal](const CloudEntry& e) { return std::tuple(e.host, e.id != principal, e.id); });
  // `unique` compares neighbours and keeps the first of each run, so it relies on the sort by host
  // above; the tail it returns must then be erased.
  auto duplicates = std::ranges::unique(entries, {}, &CloudEntry::host);
  entries.erase(duplicates.begin(), duplicates.end());
  // Must come after the removal: sorting by id first would separate equal hosts and let duplicates
  // through.
  std::ranges::sort(entries, {}, &CloudEntry::id);

  std::vector<MenuItem> items, principals, forgettable;
  for (const auto& entry : entries) {
    const std::string name = cloud_name(entry.host);
    items.push_back(menu_item(id_item(CLOUD_OPEN_PREFIX, entry.id), name));
    // The mark compares ids, not hosts; the first sort keeps the principal's own entry among equal
    // hosts, so the mark is not lost with a dropped duplicate.
    principals.push_back(check_menu_item(id_item(PRINCIPAL_PREFIX, entry.id), name, entry.id == principal));
    // Instance 0 is the window `main`: it cannot be forgotten.
    if (entry.id != 0) forgettable.push_back(menu_item(id_item(CLOUD_FORGET_PREFIX, entry.id), name));
  }
  // Happens when the registry has no entries, and the greyed line explains the empty list.
  if (principals.empty()) principals.push_back(disabled("principal:none", "Aucune instance connue"));
  // Also reached when instance 0 is the one entry left, since the loop skips it.
  if (forgettable.empty()) forgettable.push_back(disabled("cloud-forget:none", "Aucune instance à oublier"));

  // With no instances the menu starts directly at the new-window item, without a leading
  // separator.
  if (!items.empty()) items.push_back(menu_separator());
  items.push_back(menu_item(CLOUD_NEW_ITEM, "Nouvelle fenêtre"));
  items.push_back(menu_separator());
  items.push_back(submenu("Configurer les instances", {submenu("Instance principale", std::move(principals)), menu_separator(),
                                                       submenu("Oublier une instance", std::move(forgettable))}));
  return submenu("Instances", std::move(items));
}

platform::AboutInfo about_info(const App& app) {
  const auto& package = app.context->package;
  return {package.name, std::to_string(package.version.major) + "." + std::to_string(package.version.minor) + "." +
                            std::to_string(package.version.patch)};
}

platform::Menu build_menu(App& app) {
  const std::string name = app.context->package.name;
  // No mark of its own: the platform keeps the one the user sees across rebuilds.
  MenuItem mobile_view = check_menu_item(app.mobile_view.item, "Format téléphone", std::nullopt);

  // The system's "Services" and "Masquer les autres" have no counterpart on this desktop.
  return {
      submenu(name, {predefined(PredefinedItem::about, "À propos de " + name), menu_separator(),
                     predefined(PredefinedItem::hide, "Masquer " + name), menu_separator(),
                     predefined(PredefinedItem::quit, "Quitter " + name)}),
      submenu("Aller", {menu_item(NEW_CHAT_ITEM, "Nouveau chat", "Cmd+N"),
                        menu_item(SEARCH_ITEM, "Rechercher", "Cmd+K"),
                        menu_item(TASKS_ITEM, "Tâches", "Cmd+T")}),
      submenu("Édition", {predefined(PredefinedItem::undo, "Annuler"), predefined(PredefinedItem::redo, "Rétablir"),
                          menu_separator(), predefined(PredefinedItem::cut, "Couper"),
                          predefined(PredefinedItem::copy, "Copier"), predefined(PredefinedItem::paste, "Coller"),
                          predefined(PredefinedItem::select_all, "Tout sélectionner"), menu_separator(),
                          menu_item(COPY_PAGE_URL_ITEM, "Copier l’URL de la page", "Cmd+Shift+C")}),
      submenu("Affichage", {menu_item(REFRESH_PAGE_ITEM, "Actualiser la page", "Cmd+R"), menu_separator(),
                            std::move(mobile_view), menu_separator(),
                            predefined(PredefinedItem::full_screen, "Plein écran"), menu_separator(),
                            menu_item(DEVTOOLS_ITEM, "Console développeur", "Cmd+Alt+I")}),
      cloud_submenu(app.clouds.registry.get()),
      submenu("Fenêtre", {predefined(PredefinedItem::minimise, "Réduire"), predefined(PredefinedItem::zoom, "Agrandir"),
                          menu_separator(), predefined(PredefinedItem::close_window, "Fermer")}),
  };
}

// Returns the platform's status so that a caller can stop on failure, whereas `rebuild_menu`
// discards it.
platform::Status install_menu(App& app) { return app.platform.set_app_menu(build_menu(app), about_info(app)); }

void rebuild_menu(App& app) { (void)install_menu(app); }

}  // namespace kelvo::shell
