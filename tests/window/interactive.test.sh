# The real program, signed in: the interactive form note opens in WebKitGTK (its engine worker, the engine's
# .wasm and the nested frames served by the program) and saves what a person types, into the instance.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_signed_in

timeout 20 "$KELVO" 'kelvo://node/note/compte-rendu-visite' || fail "second launch ended with $?"
page wait heading 'Compte rendu de visite' 30 || fail "the link did not open the form note"
# The engine, the page and the form start inside the note's frames.
page wait entry 'Titre de la visite' 90 || fail "the interactive note did not start"
shot 5-form-note

title() {
  instance_get '/db/nodes?select=content_json&key=eq.compte-rendu-visite' |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["content_json"].get("visite", {}).get("titre", ""))'
}
page fill entry 'Titre de la visite' 'Visite à Annecy' || fail "no title field in the note"
# From the title, past the town, the follow-up box and the notes, to "Enregistrer" (under the composer).
xdotool key --clearmodifiers Tab Tab Tab Tab Return
wait_until 20 eval '[[ $(title) == "Visite à Annecy" ]]' || fail "the note did not save: $(title)"
shot 6-saved
expect_quiet_stderr
