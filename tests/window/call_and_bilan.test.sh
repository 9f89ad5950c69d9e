# The real program, signed in: a message typed in the call panel (Control+Alt+S) opens its conversation in the
# principal window and leaves the panel's field empty; a run report's bilan downloads into the download folder
# under its own name, and a second download of it is kept beside the first, never over it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

downloads=$TEST_HOME/Téléchargements
mkdir -p "$XDG_CONFIG_HOME"
echo "XDG_DOWNLOAD_DIR=\"$downloads\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
# Read while the program starts and signs in.
(cd "$root" && exec node_modules/.bin/tsx -e "import('./tests/server/fixtures.ts').then((f) => console.log(f.REPORTED_RUNS.import))") >"$TEST_HOME/import-run" &
reading_import_run=$!
import_conversation='kelvo://node/conversation/import-des-marges'

start_signed_in
wait "$reading_import_run" || fail "the import's run could not be read from the fixtures"
import_run=$(<"$TEST_HOME/import-run")

call_panel() { program_window 680 680; }
# call MESSAGE: shows the call panel, types the message and sends it; the principal window opens its conversation.
call() {
  call_panel >/dev/null || xdotool key --clearmodifiers ctrl+alt+s
  wait_until 20 call_panel >/dev/null || fail "Control+Alt+S did not show the call panel"
  sleep 0.5
  xdotool type --delay 40 "$1"
  xdotool key --clearmodifiers Return
  page wait 'document web' "$1 — Atelier Lumière · Maxime" 30 || fail "the call panel's message did not open a conversation: $1"
}
call 'Où en est le devis Bellecour ?'
shot 5-call-conversation
# Had the field kept the first message, the second conversation would be named after both.
call 'Prépare la relance du devis'
shot 6-second-call
call_panel >/dev/null && xdotool key --clearmodifiers ctrl+alt+s

timeout 20 "$KELVO" "$import_conversation" || fail "second launch ended with $?"
page wait 'document web' 'Import des marges de décembre — Atelier Lumière · Maxime' 30 || fail "the link did not open the conversation"
page click 'push button' '1 étape' 20 || fail "no step list in the conversation"
page click 'push button' 'Voir le détail' 10 || fail "the import step opens no report"
page click 'push button' 'Télécharger le bilan (.csv)' 30 || fail "the report offers no bilan"
bilan=$downloads/bilan-${import_run:0:8}.csv
wait_until 20 test -s "$bilan" || fail "no $bilan: $(ls -A "$downloads" 2>&1)"
shot 7-bilan
# The bilan: a byte order mark, the header, cells separated by semicolons and lines ended by CR LF, the last too.
head -c 3 "$bilan" | od -An -tx1 | grep -q 'ef bb bf' || fail "the bilan starts without a byte order mark"
head -1 "$bilan" | grep -q $'^\xef\xbb\xbfDocument;Opération;Changements;Ligne;Champ;Raison\r$' || fail "the bilan's header: $(head -1 "$bilan")"
[[ $(tail -c 2 "$bilan" | od -An -tx1) == ' 0d 0a' ]] || fail "the bilan's last line does not end with CR LF"

page click 'push button' 'Télécharger le bilan (.csv)' 10 || fail "the bilan cannot be downloaded again"
again=$downloads/bilan-${import_run:0:8}\ \(2\).csv
wait_until 20 test -s "$again" || fail "the second download is not beside the first: $(ls -A "$downloads")"
cmp -s "$bilan" "$again" || fail "the second bilan differs from the first"
expect_quiet_stderr
