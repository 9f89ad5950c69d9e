# The status item in a system tray (trayer, XEmbed): a left click reaches the program (signed out, it
# brings the hidden principal window back); the right-click menu chooses the call mode, which is saved
# in `call-mode`, and quits with status 0.
source "$(dirname "$0")/lib.sh"
start_tray

"$KELVO" 2>"$TEST_HOME/stderr" &
pid=$!
wait_until 20 visible_windows '^Kelvo$' >/dev/null || fail "no window titled Kelvo"

no_menu() { ! status_menu >/dev/null; }
wait_until 10 status_item >/dev/null || fail "no status item in the tray"
wait_until 20 principal >/dev/null || fail "no principal window"
icon=$(status_item)
main=$(principal)

# Close the principal window (hidden), then a left click on the status item brings it back.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
wait_until 10 hidden "$main" || fail "close did not hide the window"
xdotool mousemove --window "$icon" 16 15 click 1
wait_until 10 shown "$main" || fail "a left click did not reach the program"

# Right click: the menu; Down three times reaches "Action du clic", Right opens it on "Texte", Down "Vocal".
mode_file=$config/call-mode
xdotool mousemove --window "$icon" 16 15 click 3
wait_until 10 status_menu >/dev/null || fail "a right click showed no menu"
[[ -n ${KELVO_SHOT:-} ]] && import -window root "$KELVO_SHOT"
xdotool key --delay 100 Down Down Down Right Down Return
wait_until 5 test -f "$mode_file" || fail "choosing Vocal wrote no call-mode file"
[[ $(cat "$mode_file") == voice ]] || fail "call-mode holds '$(cat "$mode_file")'"

# Right click, Up reaches the last entry, "Quitter Kelvo": the program ends with status 0.
wait_until 10 no_menu || fail "the menu stayed open"
xdotool mousemove --window "$icon" 16 15 click 3
wait_until 10 status_menu >/dev/null || fail "a right click showed no menu"
xdotool key --delay 100 Up Return
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "quitting from the menu did not end the program"
wait "$pid" || status=$?
((status == 0)) || fail "quit ended with status $status"
expect_quiet_stderr
