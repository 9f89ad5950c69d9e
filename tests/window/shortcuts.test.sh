# Global shortcuts through X11 key grabs: Control+Alt+S typed anywhere reaches the program once as a
# press and once as a release, with Num Lock on too; a combination another program holds is refused.
# A floating panel built hidden is shown above the others with the keyboard, hides when another window
# takes the focus, and takes the keyboard again when a global shortcut shows it.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
start_in_background "$PROBE" "$FIXTURES" 'main=shortcuts.html#panel' >"$out"
wait_until 45 grep -q '"panel":' "$out" || { cat "$out" >&2; fail "the page did not register its shortcuts"; }
expect_line "$out" '^main echo \{"s":"ok","again":"the shortcut is registered already","v":"ok"\}$'
expect_line "$out" '^main echo \{"panel":"ok"\}$'

# The panel floats above with the keyboard: what is typed lands in its text area.
panel=$(xdotool search --name '^probe panel$' | head -1)
wait_until 20 bash -c "[[ \$(xdotool getactivewindow) == $panel ]]" || fail "the panel did not take the keyboard"
wait_until 20 grep -q '^panel echo {"ready":true}$' "$out" || fail "the panel page did not load"
xdotool type --delay 50 ok
wait_until 20 grep -q '^panel echo {"typed":"ok"}$' "$out" || fail "typing did not reach the panel"
xprop -id "$panel" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the panel does not stay above"

# Another window takes the focus: the panel hides.
main=$(xdotool search --name '^probe main$' | head -1)
xdotool windowactivate --sync "$main"
wait_until 20 bash -c "! xdotool search --onlyvisible --name '^probe panel$' >/dev/null" || fail "the panel stayed shown"

count() { grep -c "^shortcut $1\$" "$out" || true; }
xdotool key --clearmodifiers ctrl+alt+s
wait_until 20 bash -c "grep -q '^shortcut S released$' '$out'" || fail "Control+Alt+S did not reach the program"
# The probe shows its panel on a press: shown again from a global key, it takes the keyboard again.
wait_until 20 bash -c "[[ \$(xdotool getactivewindow) == $panel ]]" || fail "the panel shown again did not take the keyboard"
xdotool key Num_Lock ctrl+alt+v Num_Lock
wait_until 20 bash -c "grep -q '^shortcut V released$' '$out'" || fail "Control+Alt+V with Num Lock on did not reach the program"
xdotool key ctrl+s alt+s
sleep 0.5
[[ $(count 'S pressed') == 1 && $(count 'S released') == 1 ]] || fail "S heard $(count 'S pressed') times"

# A second program cannot take the combination this one holds (its own session, not a second launch).
DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent timeout 45 "$PROBE" "$FIXTURES" other=shortcuts.html >"$TEST_HOME/other" 2>/dev/null &
other=$!
wait_until 40 grep -q 'echo' "$TEST_HOME/other" || fail "the second program did not answer"
kill "$other" 2>/dev/null || true
expect_line "$TEST_HOME/other" '"s":"the shortcut is taken by another program"'
