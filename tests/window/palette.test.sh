# The real program, signed in: Control+K typed on the keyboard opens the command palette on its search field,
# and a second press closes it; the menu bar, which also carries keys, leaves Control+K to the page.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_program
onboard
sign_in "$password"
page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "the frame did not open after sign-in"
window=$(principal) || fail "no principal window"
press() { xdotool windowactivate --sync "$window" key --clearmodifiers "$1"; }
palette_shown() { page wait 'combo box' 'Rechercher un document' "$1" 2>/dev/null; }

press ctrl+k
palette_shown 20 || fail "Control+K did not open the palette"
shot 5-palette
press ctrl+k
wait_until 10 eval '! palette_shown 0' || fail "a second Control+K did not close the palette"
expect_quiet_stderr
