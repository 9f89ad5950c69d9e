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
drag_file "$TEST_HOME/dropped.txt" 720 400
grep -qx dropped "$TEST_HOME/drag" || fail "nothing took the drop: $(cat "$TEST_HOME/drag")"
sleep 1  # the engine's navigation to the file, had it been let through

xdotool mousemove 720 400 click 1
wait_until 10 grep -q drop "$config/clouds" || fail "the page is gone: $(cat "$config/clouds")"
grep -qx $'0\tdrop.entered.kept' "$config/clouds" || fail "the drag never reached the page: $(cat "$config/clouds")"
kill -0 "$pid" || fail "the program ended"
