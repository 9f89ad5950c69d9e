// The commands the shell answers on the page bridge, and the opener's own command.
#pragma once

#include <string_view>

namespace kelvo::shell {

class CommandDispatcher;

// The opener facility's command in the bridge's call form (`plugin:<facility>|<command>`).
inline constexpr std::string_view OPEN_URL_COMMAND = "plugin:opener|open_url";
// The window facility's commands behind the page's drag region.
inline constexpr std::string_view START_DRAGGING_COMMAND = "plugin:window|start_dragging";
inline constexpr std::string_view TOGGLE_MAXIMIZE_COMMAND = "plugin:window|internal_toggle_maximize";
// The answer to `send_from_call` until the principal page's web client listens for the text: the call
// screen keeps it.
inline constexpr std::string_view PRINCIPAL_NOT_READY = "La fenêtre principale n’est pas encore prête. Réessayez dans un instant.";
inline constexpr std::string_view AUTH_LINK_DIALOG_TITLE = "Lien de connexion";
// The answer to `auth_link_dialog` while its previous dialog is still on screen.
inline constexpr std::string_view AUTH_LINK_DIALOG_BUSY = "Une question sur un lien de connexion attend déjà votre réponse.";

// Adds the ten shell commands, the opener's command, the drag region's two window commands and the
// command that hands a window the files dropped on it from another program.
void add_shell_commands(CommandDispatcher& commands);

}  // namespace kelvo::shell
