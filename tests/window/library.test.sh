# The real program, signed in, on the library: "Parcourir les fichiers" opens the system's file chooser and
# the file chosen in it is deposited; a file dragged from another program and dropped off the list leaves
# the window on the library, dropped on the list it is deposited; a dataset's "Télécharger en CSV" hands
# its signed address to the default browser, a stand-in that fetches what it is given.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

browsed=$TEST_HOME/browsed
recording_browser https <<SCRIPT
curl --cacert "$tls/authority.pem" --silent --show-error --fail --output "$TEST_HOME/fetched.csv" "\$1" && echo fetched
SCRIPT

printf '%%PDF-1.4\n%% devis\n%%%%EOF\n' >"$TEST_HOME/devis-laiton.pdf"
printf '%%PDF-1.4\n%% hors liste\n%%%%EOF\n' >"$TEST_HOME/hors-liste.pdf"

# stored NAME: the checksum the library keeps for the file of that title, empty while there is none.
stored() {
  instance_get "/db/nodes?select=properties&type=eq.file&title=eq.$1" |
    /usr/bin/python3 -c 'import json, sys; rows = json.load(sys.stdin); print(rows[0]["properties"]["checksum"] if rows else "")'
}
# deposited NAME: the library holds that very file.
deposited() { [[ $(stored "$1") == $(sha256sum "$TEST_HOME/$1" | cut -d' ' -f1) ]]; }

start_signed_in
page click 'push button' 'Bibliothèque' 20 || fail "no Bibliothèque in the sidebar"
page wait heading 'Bibliothèque' 30 || fail "the library did not open"
page wait landmark 'Documents de la bibliothèque' 30 || fail "the library shows no list"

# The system's file chooser, worked with the keyboard: its location field takes a whole path.
page click 'push button' 'Ajouter' || fail "no Ajouter on the library"
# The engine's own chooser, titled in the desktop's language: the window shown beside the principal one. It is
# read once shown, and known gone by its window: the tree is not read while the program builds or drops it.
main=$(principal)
chooser() { visible_windows '.' | grep -vx "$main"; }
page click 'push button' 'Parcourir les fichiers' 20 || fail "the add sheet has no Parcourir les fichiers"
wait_until 20 chooser >/dev/null || fail "Parcourir les fichiers opened no window"
page wait 'file chooser' '*' 20 || fail "Parcourir les fichiers opened no file chooser"
shot 5-chooser
# Its location field is its one text field shown: typed into, and read back, until it holds the path.
xdotool key --clearmodifiers ctrl+l
page fill text '*' "$TEST_HOME/devis-laiton.pdf" || fail "the chooser's location field did not take the path"
# The field completes names as they are typed: a Return can go to its completion instead of the chooser.
chooser_gone() { ! chooser >/dev/null; }
for _ in 1 2 3; do
  sleep 0.5
  xdotool key --clearmodifiers Return
  wait_until 3 chooser_gone && break
done
chooser_gone || fail "the file chooser did not take the file"
wait_until 30 deposited devis-laiton.pdf || fail "the chosen file was not deposited: $(stored devis-laiton.pdf)"
shot 6-chosen
xdotool key --clearmodifiers Escape
page wait landmark 'Documents de la bibliothèque' 10 || fail "the add sheet did not close"

# Dropped on the library's title, the engine's own navigation to the file is refused: the library stays.
read -r x y width height < <(page box heading 'Bibliothèque')
drag_file "$TEST_HOME/hors-liste.pdf" $((x + width / 2)) $((y + height / 2))
sleep 2  # the navigation to the file, or a deposit, had either been let through
page wait 'document web' 'Bibliothèque — Atelier Lumière · Maxime' 5 || fail "the window left the library"
page wait landmark 'Documents de la bibliothèque' 5 || fail "the library's list is gone"
[[ -z $(stored hors-liste.pdf) ]] || fail "a file dropped off the list was deposited"
shot 7-dropped-elsewhere

# Dropped on the list, the file reaches the page through the shell and is deposited, byte for byte.
printf '%%PDF-1.4\n%% glissé\n\0\377 binaire\n%%%%EOF\n' >"$TEST_HOME/glisse-liste.pdf"
# The list runs below the window's bottom: the drop aims at its first rows.
read -r x y width height < <(page box landmark 'Documents de la bibliothèque')
drag_file "$TEST_HOME/glisse-liste.pdf" $((x + width / 2)) $((y + (height < 200 ? height / 2 : 100)))
wait_until 30 deposited glisse-liste.pdf || fail "the file dropped on the list was not deposited: $(stored glisse-liste.pdf)"
grep -qx dropped "$TEST_HOME/drag" || fail "the program did not take the drop: $(cat "$TEST_HOME/drag")"
shot 8-dropped-on-list

# A dataset's CSV: the default browser is given the signed address, which serves the dataset's rows.
timeout 20 "$KELVO" 'kelvo://node/stock-laiton' || fail "second launch ended with $?"
page click 'push button' 'Télécharger en CSV' 30 || fail "the dataset's page has no Télécharger en CSV"
wait_until 20 grep -qx fetched "$browsed" 2>/dev/null || fail "the browser did not fetch the CSV: $(cat "$browsed" 2>/dev/null)"
expect_line "$browsed" "^opened https://$instance/storage/[^ ]+\?sig="
[[ $(head -1 "$TEST_HOME/fetched.csv") == _id,reference,quantite ]] || fail "the address served: $(cat "$TEST_HOME/fetched.csv")"
(($(grep -c '^opened' "$browsed") == 1)) || fail "the browser was opened more than once: $(cat "$browsed")"
page wait heading 'Stock de laiton' 5 || fail "the window left the dataset"
kill -0 "$pid" || fail "the program ended"
# The chooser's location field pops its completions up and down as the path is typed: GTK hands a key to a
# completion popover it is dropping (the first line), and while page.py reads the field, the bridge asks
# dropped popovers' accessible objects about widgets that are gone (the other two).
expect_quiet_stderr "$STDERR_ALLOWED|$(program_lines \
  "Gtk-CRITICAL \\*\\*: [0-9:.]+: gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT \\(widget, event\\)' failed" \
  "Gtk-CRITICAL \\*\\*: [0-9:.]+: gtk_container_forall: assertion 'GTK_IS_CONTAINER \\(container\\)' failed" \
  "Gtk-CRITICAL \\*\\*: [0-9:.]+: gtk_popover_get_modal: assertion 'GTK_IS_POPOVER \\(popover\\)' failed")"
