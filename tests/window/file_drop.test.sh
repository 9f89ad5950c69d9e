# A file dropped on a window that leaves the drop to the engine: the engine's own navigation to the file
# is refused, and the page stays.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.example\n' >"$config/clouds"
echo 'a dropped file' >"$TEST_HOME/dropped.txt"

start_in_background "$SHELL_PROBE" "$FIXTURES/drop"
wait_until 20 program_window 600 4000 '^Kelvo' >/dev/null || fail "no principal window"
main=$(program_window 600 4000 '^Kelvo')
xdotool windowmove --sync "$main" 400 100
sleep 1  # the page's listeners
"$DRAG_SOURCE" "$TEST_HOME/dropped.txt" >"$TEST_HOME/drag" &
source_pid=$!
trap 'kill $pid $source_pid 2>/dev/null || true' EXIT
wait_until 10 visible_windows '^drag source$' >/dev/null || fail "no drag source"
source_window=$(visible_windows '^drag source$')

# Press in the source, move in steps onto the program's page, release.
xdotool mousemove --window "$source_window" 100 100 mousedown 1
for x in 120 160 220 300 420 600 700 720; do
  xdotool mousemove "$x" 400
  sleep 0.1
done
xdotool mouseup 1
wait_until 10 test -s "$TEST_HOME/drag" || fail "the drag did not end"
grep -qx dropped "$TEST_HOME/drag" || fail "nothing took the drop: $(cat "$TEST_HOME/drag")"
sleep 1  # the engine's navigation to the file, had it been let through

xdotool mousemove 720 400 click 1
wait_until 10 grep -q drop "$config/clouds" || fail "the page is gone: $(cat "$config/clouds")"
grep -qx $'0\tdrop.entered.kept' "$config/clouds" || fail "the drag never reached the page: $(cat "$config/clouds")"
kill -0 "$pid" || fail "the program ended"
