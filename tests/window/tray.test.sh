# The status item in a system tray (trayer, XEmbed): a left click reaches the program (signed out, it
# brings the hidden principal window back); the right-click menu chooses the call mode, which is saved
# in `call-mode`, and quits with status 0.
source "$(dirname "$0")/lib.sh"
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 >/dev/null 2>&1 &
tray_pid=$!
wait_until 10 xdotool search --name '^panel$' >/dev/null || fail "the tray did not start"

"$KELVO" 2>"$TEST_HOME/stderr" &
pid=$!
trap 'kill $pid $tray_pid 2>/dev/null || true' EXIT
wait_until 20 visible_windows '^Kelvo$' >/dev/null || fail "no window titled Kelvo"

# The status item is the small window the tray embeds.
status_item() {
  local window
  for window in $(visible_windows '^Kelvo$'); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if ((WIDTH <= 48 && HEIGHT <= 48)); then
      echo "$window"
      return 0
    fi
  done
  return 1
}
wait_until 10 status_item >/dev/null || fail "no status item in the tray"
icon=$(status_item)
main=$(visible_windows '^Kelvo$' | grep -vx "$icon" | head -1)

# Close the principal window (hidden), then a left click on the status item brings it back.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Kelvo$' | grep -qx $main" || fail "close did not hide the window"
xdotool mousemove --window "$icon" 16 15 click 1
wait_until 10 bash -c "xdotool search --onlyvisible --name '^Kelvo$' | grep -qx $main" || fail "a left click did not reach the program"

# Right click: the menu; Down three times reaches "Action du clic", Right opens it on "Texte", Down "Vocal".
mode_file=$XDG_CONFIG_HOME/com.tessaran.kelvo/call-mode
xdotool mousemove --window "$icon" 16 15 click 3
sleep 0.5
[[ -n ${KELVO_SHOT:-} ]] && import -window root "$KELVO_SHOT"
xdotool key Down Down Down Right Down Return
wait_until 5 test -f "$mode_file" || fail "choosing Vocal wrote no call-mode file"
[[ $(cat "$mode_file") == voice ]] || fail "call-mode holds '$(cat "$mode_file")'"

# Right click, Up reaches the last entry, "Quitter Kelvo": the program ends with status 0.
xdotool mousemove --window "$icon" 16 15 click 3
sleep 0.5
xdotool key Up Return
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "quitting from the menu did not end the program"
wait "$pid" || status=$?
((status == 0)) || fail "quit ended with status $status"
[[ ! -s $TEST_HOME/stderr ]] || fail "unexpected output on stderr: $(cat "$TEST_HOME/stderr")"
