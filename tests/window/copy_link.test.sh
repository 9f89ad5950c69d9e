# The real program, signed in: "Copier le lien" in a document row's menu puts the document's program link,
# naming the instance, on the desktop clipboard, and that link given to a second launch opens the document.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

project='Suspensions de l’hôtel Bellecour'

# clipboard_text: the text another program reads from the desktop clipboard.
clipboard_text() {
  /usr/bin/python3 -c '
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "")'
}

start_signed_in

# The visit report lists the project it belongs to.
timeout 20 "$KELVO" 'kelvo://node/note/compte-rendu-visite' || fail "second launch ended with $?"
page wait heading 'Compte rendu de visite' 30 || fail "the link did not open the note"
page click 'combo box' "Actions pour « $project »" 20 || fail "the project's row has no actions button"
page click 'menu item' 'Copier le lien' 10 || fail "the row's menu has no Copier le lien"
# The link names the instance; the stand-in's carries a port, which an instance name in a link may not, so
# the link given back names none and opens in the principal window.
expected="kelvo://node/project/hotel-bellecour?cloud=${instance/:/%3A}"
wait_until 10 eval '[[ $(clipboard_text) == "$expected" ]]' || fail "the clipboard holds: $(clipboard_text), not $expected"
shot 5-copied

timeout 20 "$KELVO" "${expected%%\?*}" || fail "second launch ended with $?"
page wait heading "$project" 30 || fail "the copied link did not open the project"
shot 6-opened
expect_quiet_stderr
