# The real program, signed in: a link to a note given to a second launch opens the note in the window, and
# none of the note's pages offers to print (the program has no print dialog of its own).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

note_title='Journal de l’atelier'
# The stand-in's instance carries a port, which an instance name in a link cannot: the link names none and
# opens in the principal window.
note_link='kelvo://node/note/journal-atelier'

# absent ROLE NAME: nothing of that role and name shows within two seconds.
absent() { ! page wait "$1" "$2" 2 2>/dev/null; }

start_signed_in

timeout 20 "$KELVO" "$note_link" || fail "second launch ended with $?"
page wait heading "$note_title" 30 || fail "the link did not open the note"
shot 5-note
absent 'push button' 'Imprimer' || fail "the note's page offers to print"
page click 'push button' 'Autres actions'
page wait 'menu item' 'Copier le Markdown' 10 || fail "the content's menu did not open"
absent 'menu item' 'Imprimer' || fail "the content's menu offers to print"
shot 6-content-menu
xdotool key --clearmodifiers Escape

page click 'push button' 'Agrandir'
page wait 'push button' "← $note_title" 20 || fail "Agrandir did not open the content view"
absent 'push button' 'Imprimer' || fail "the content view offers to print"
shot 7-content-view
expect_quiet_stderr
