# The real program, as a new user: first-run onboarding (name, face, consent), then sign-in to an instance
# over HTTPS (the stand-in server), all in the program's own window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_tray
start_program
onboard
sign_in 'pas-le-bon-mot-de-passe'
# WebKitGTK gives no text for an alert's contents: the alert itself is checked here, its words in Chromium.
page wait notification '' || fail "a wrong password was not refused"
shot 5-refused
page fill 'password text' 'Mot de passe' "$password"
page click 'push button' 'Se connecter'
leave_start_page

# Signed in: the frame shows the assistant's name, the window is titled with the instance, and the
# shell keeps the instance as the principal one.
page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "the frame did not open after sign-in"
shot 6-signed-in
# The composer's bar at the bottom of the home covers the list's last rows: below its field, down to the
# window's edge, nothing of them shows through it where the engine draws no blur: each line of pixels there
# is one colour (the field's shadow fades from line to line).
read -r x _ width _ < <(page box entry 'Écrivez à Maxime, ou dictez…')
bottom=$(xwininfo -id "$(principal)" | awk '/Absolute upper-left Y/ { y = $NF } /Height/ { h = $NF } END { print y + h }')
band=$((width - 40))
import -window root -crop "${band}x10+$((x + 20))+$((bottom - 12))" "$shots/under-the-field.png"
[[ $(convert "$shots/under-the-field.png" +repage -crop "${band}x1" +repage -format '%k\n' info: | sort -u) == 1 ]] ||
  fail "the list shows through the composer's bar"
grep -qx $'0\t'"$instance" "$config/clouds" || fail "the instance was not kept: $(cat "$config/clouds")"

# What onboarding chose was written to the instance for this account.
setting() {
  instance_get "/db/settings?select=value&workspace=is.null&key=eq.$1" |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["value"])'
}
[[ $(setting assistant.name) == Maxime ]] || fail "assistant name on the server: $(setting assistant.name)"
[[ $(setting assistant.avatar) == avatar-03 ]] || fail "assistant face on the server: $(setting assistant.avatar)"

# Signed in, the call shortcut is the program's: Control+Alt+S shows the call panel.
call_panel() { program_window 680 680; }
call_panel >/dev/null && fail "a call panel is shown before the shortcut"
# Built in the principal page's process once it reported the sign-in, the panel shows its page at once: its
# rounded corners on the page's own background, where a window with no page drawn is one flat colour.
panel_colours() {
  import -window "$(call_panel)" "$shots/call-panel.png" 2>/dev/null && convert "$shots/call-panel.png" -format %k info:
}
panel_shows_its_page() {
  xdotool key --clearmodifiers ctrl+alt+s
  wait_until 20 call_panel >/dev/null || fail "$1: Control+Alt+S did not show the call panel"
  wait_until 2 eval '(( $(panel_colours) > 4 ))' || fail "$1: the call panel shows no page"
  xdotool key --clearmodifiers ctrl+alt+s
  wait_until 20 eval '! call_panel' || fail "$1: Control+Alt+S did not hide the call panel"
}
panel_shows_its_page "signed in"

# The session outlives the program: quit from the status item's menu ("Quitter Kelvo", its last entry)
# and started again, it opens signed in.
wait_until 10 status_item >/dev/null || fail "no status item in the tray"
xdotool mousemove --window "$(status_item)" 16 15 click 3
wait_until 10 status_menu >/dev/null || fail "a right click on the status item showed no menu"
xdotool key --delay 100 Up Return
timeout 20 tail --pid="$pid" -f /dev/null || fail "quitting from the menu did not end the program"
start_program
page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "started again, the program is not signed in"
page wait entry 'Adresse e-mail' 1 2>/dev/null && fail "started again, the sign-in pane is shown"
shot 7-started-again
# Started signed in, the page's report builds the panel: the shortcut shows it at once.
panel_shows_its_page "started again"
expect_quiet_stderr
