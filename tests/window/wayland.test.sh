# On a Wayland session (a headless compositor), where neither an X11 tray nor X11 key grabs exist. A
# session without a StatusNotifierItem watcher and a GlobalShortcuts portal: the program runs and says once
# on standard error which way in is missing. A session with both (the test's own): the status item
# registers with the watcher and the call shortcuts bind through the portal, with nothing said of them.
source "$(dirname "$0")/lib.sh"
weston --backend=headless-backend.so --socket=wayland-kelvo --idle-time=0 >"$TEST_HOME/weston.log" 2>&1 &
wait_until 10 test -S "$XDG_RUNTIME_DIR/wayland-kelvo" || fail "the compositor did not start: $(cat "$TEST_HOME/weston.log")"
on_wayland=(env WAYLAND_DISPLAY=wayland-kelvo GDK_BACKEND=wayland)
missing_lines() { grep -E '^shell_probe: no (status item|global shortcuts): ' "$TEST_HOME/stderr"; }

# Neither way in: one line for each, once.
"${on_wayland[@]}" "$SHELL_PROBE" "$FIXTURES/call" 2>"$TEST_HOME/stderr" &
pid=$!
wait_until 30 grep -q 'no status item' "$TEST_HOME/stderr" || fail "nothing said of the missing status item"
sleep 1
expect_line "$TEST_HOME/stderr" '^shell_probe: no status item: the session has no StatusNotifierItem watcher and no X11 display$'
expect_line "$TEST_HOME/stderr" '^shell_probe: no global shortcuts: the session has no GlobalShortcuts portal and no X11 display$'
(($(missing_lines | wc -l) == 2)) || fail "said more than once: $(missing_lines)"
kill -0 "$pid" || fail "the program ended"
kill "$pid"
wait "$pid" 2>/dev/null || true

# Both ways in, from the session bus.
serve fake_watcher
serve fake_portal
"${on_wayland[@]}" "$SHELL_PROBE" "$FIXTURES/call" 2>"$TEST_HOME/stderr" &
pid=$!
wait_until 30 grep -q '^registered ' "$TEST_HOME/fake_watcher" || fail "the status item did not register with the watcher"
wait_until 60 grep -q '^bound [0-9]* CTRL+ALT+v ' "$TEST_HOME/fake_portal" || fail "the shortcuts were not bound: $(cat "$TEST_HOME/fake_portal")"
expect_line "$TEST_HOME/fake_portal" '^bound [0-9]+ CTRL\+ALT\+s Discussion texte$'
! missing_lines || fail "a way in was said to be missing"
kill -0 "$pid" || fail "the program ended"
