#include "shell/menu.hpp"

#include <algorithm>
#include <tuple>

#include "shell/app.hpp"
#include "shell/registry.hpp"

namespace kelvo::shell {

namespace {

using platform::MenuItem;
using platform::PredefinedItem;

MenuItem item(std::string id, std::string text, std::optional<std::string> accelerator = std::nullopt, bool enabled = true) {
  MenuItem entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.accelerator = std::move(accelerator);
  entry.enabled = enabled;
  return entry;
}

MenuItem predefined(PredefinedItem which, std::string text = {}) {
  MenuItem entry;
  entry.kind = MenuItem::Kind::predefined;
  entry.predefined = which;
  entry.text = std::move(text);
  return entry;
}

MenuItem separator() { return predefined(PredefinedItem::separator); }

MenuItem submenu(std::string text, std::vector<MenuItem> items) {
  MenuItem entry;
  entry.kind = MenuItem::Kind::submenu;
  entry.text = std::move(text);
  entry.items = std::move(items);
  return entry;
}

std::string id_item(std::string_view prefix, InstanceId id) { return std::string(prefix) + std::to_string(id); }

}  // namespace

MenuItem cloud_submenu(const CloudRegistry& registry) {
  const InstanceId principal = registry.principal;
  std::vector<CloudEntry> entries = registry.clouds;
  // One entry per host: the principal instance first among equal hosts, else the lowest id.
  std::ranges::sort(entries, {}, [principal](const CloudEntry& e) { return std::tuple(e.host, e.id != principal, e.id); });
  auto duplicates = std::ranges::unique(entries, {}, &CloudEntry::host);
  entries.erase(duplicates.begin(), duplicates.end());
  std::ranges::sort(entries, {}, &CloudEntry::id);

  std::vector<MenuItem> items, principals, forgettable;
  for (const auto& entry : entries) {
    const std::string name = cloud_name(entry.host);
    items.push_back(item(id_item(CLOUD_OPEN_PREFIX, entry.id), name));
    MenuItem choice = item(id_item(PRINCIPAL_PREFIX, entry.id), name);
    choice.kind = MenuItem::Kind::check;
    choice.checked = entry.id == principal;
    principals.push_back(std::move(choice));
    // Instance 0 is the window `main`: it cannot be forgotten.
    if (entry.id != 0) forgettable.push_back(item(id_item(CLOUD_FORGET_PREFIX, entry.id), name));
  }
  if (principals.empty()) principals.push_back(item("principal:none", "Aucune instance connue", std::nullopt, false));
  if (forgettable.empty()) forgettable.push_back(item("cloud-forget:none", "Aucune instance à oublier", std::nullopt, false));

  if (!items.empty()) items.push_back(separator());
  items.push_back(item(std::string(CLOUD_NEW_ITEM), "Nouvelle fenêtre"));
  items.push_back(separator());
  items.push_back(submenu("Configurer les instances", {submenu("Instance principale", std::move(principals)), separator(),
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
  MenuItem mobile_view = item(app.state.get<MobileView>().item, "Format téléphone");
  mobile_view.kind = MenuItem::Kind::check;  // its mark stays the platform's: nullopt keeps it

  // The system's "Services" and "Masquer les autres" have no counterpart on this desktop.
  return {
      submenu(name, {predefined(PredefinedItem::about, "À propos de " + name), separator(),
                     predefined(PredefinedItem::hide, "Masquer " + name), separator(),
                     predefined(PredefinedItem::quit, "Quitter " + name)}),
      submenu("Aller", {item(std::string(NEW_CHAT_ITEM), "Nouveau chat", "Cmd+N"),
                        item(std::string(SEARCH_ITEM), "Rechercher", "Cmd+K"),
                        item(std::string(TASKS_ITEM), "Tâches", "Cmd+T")}),
      submenu("Édition", {predefined(PredefinedItem::undo, "Annuler"), predefined(PredefinedItem::redo, "Rétablir"),
                          separator(), predefined(PredefinedItem::cut, "Couper"),
                          predefined(PredefinedItem::copy, "Copier"), predefined(PredefinedItem::paste, "Coller"),
                          predefined(PredefinedItem::select_all, "Tout sélectionner"), separator(),
                          item(std::string(COPY_PAGE_URL_ITEM), "Copier l’URL de la page", "Cmd+Shift+C")}),
      submenu("Affichage", {item(std::string(REFRESH_PAGE_ITEM), "Actualiser la page", "Cmd+R"), separator(),
                            std::move(mobile_view), separator(),
                            predefined(PredefinedItem::full_screen, "Plein écran"), separator(),
                            item(std::string(DEVTOOLS_ITEM), "Console développeur", "Cmd+Alt+I")}),
      cloud_submenu(app.state.get<Clouds>().registry.get()),
      submenu("Fenêtre", {predefined(PredefinedItem::minimise, "Réduire"), predefined(PredefinedItem::zoom, "Agrandir"),
                          separator(), predefined(PredefinedItem::close_window, "Fermer")}),
  };
}

platform::Status install_menu(App& app) { return app.platform.set_app_menu(build_menu(app), about_info(app)); }

void rebuild_menu(App& app) { (void)install_menu(app); }

}  // namespace kelvo::shell
