# Window icons: the real program's windows carry its icon in two sizes; through the platform, every
# window's icon becomes an assistant's face, a file that is no picture is refused, and the program's
# own icon comes back.
source "$(dirname "$0")/lib.sh"

# icon_sizes WINDOW: the sizes of the window's icons, "WxH" each, sorted.
icon_sizes() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -d 'Icon() ' | sort | xargs; }
has_icons() { [[ $(icon_sizes "$1") == "$2" ]]; }

start_in_background "$KELVO"
wait_until 20 program_window 600 4000 '^Kelvo' >/dev/null || fail "no principal window"
main=$(program_window 600 4000 '^Kelvo')
wait_until 10 has_icons "$main" "128x128 32x32" || fail "the principal window's icons: $(icon_sizes "$main")"
kill "$pid"

out=$TEST_HOME/out
"$PROBE" "$FIXTURES" main=icon.html >"$out" 2>"$TEST_HOME/stderr" &
pid=$!
wait_until 20 visible_windows '^probe main$' >/dev/null || fail "no probe window"
window=$(visible_windows '^probe main$')
wait_until 10 has_icons "$window" "16x16" || fail "the probe's own icon: $(icon_sizes "$window")"
wait_until 20 grep -q '^main report {"listening":true}$' "$out" || fail "the page did not load: $(cat "$out")"
step() {
  xdotool mousemove --window "$window" 100 100 click 1
  wait_until 10 grep -q "$1" "$out" || fail "no report matching $1: $(cat "$out")"
}
step '^main report {"file":"face.png","answer":"set"}$'
wait_until 10 has_icons "$window" "24x24" || fail "the face did not become the icon: $(icon_sizes "$window")"
step '^main report {"file":"broken.png","answer":"refused"}$'
has_icons "$window" "24x24" || fail "a refused file changed the icon: $(icon_sizes "$window")"
step '^main report {"answer":"set"}$'
wait_until 10 has_icons "$window" "16x16" || fail "the program's icon did not come back: $(icon_sizes "$window")"
xdotool mousemove --window "$window" 100 100 click 1
wait "$pid" || fail "the probe ended with $?"
