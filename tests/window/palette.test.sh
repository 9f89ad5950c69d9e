# The real program, signed in: Control+K typed on the keyboard opens the command palette on its search field,
# and a second press closes it; the menu bar, which also carries keys, leaves Control+K to the page. Typed
# inside a sandboxed HTML document, which has the focus and its own keys, Control+K opens it all the same.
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

timeout 20 "$KELVO" 'kelvo://node/note/guide-pose-html' || fail "second launch ended with $?"
# A heading of the document's own HTML, in its frame: the click puts the focus inside the sandboxed document.
page click heading 'Étape 1' 30 || fail "the HTML document did not show"
press ctrl+k
palette_shown 20 || fail "Control+K inside the HTML document did not open the palette"
# The search field has the focus: what is typed next lands in it.
xdotool type --delay 40 'guide'
wait_until 10 eval '[[ $(page text "combo box" "Rechercher un document" 0) == guide ]]' ||
  fail "the palette's search field did not take the typed text: $(page text 'combo box' 'Rechercher un document' 0)"
shot 6-palette-from-document
expect_quiet_stderr
