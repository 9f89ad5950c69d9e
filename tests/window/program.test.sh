# The real program: the principal window opens on the embedded page (not blank); its close button hides
# it; a second launch brings it back and ends at once; without a display it exits with 101.
source "$(dirname "$0")/lib.sh"
# The window is titled "Kelvo", then "Kelvo — <instance>" once the web client reports its server.
title='^Kelvo( — .+)?$'
start_in_background "$KELVO"
wait_until 20 visible_windows "$title" >/dev/null || fail "no window titled Kelvo"
window=$(visible_windows "$title" | head -1)

# The page is drawn once the shot holds more than the background colour.
shot=$TEST_HOME/window.png
painted() {
  import -window "$window" "$shot" 2>/dev/null || return 1
  (($(convert "$shot" -format %k info:) > 16))
}
wait_until 20 painted || fail "the window stays blank"
[[ -n ${KELVO_SHOT:-} ]] && cp "$shot" "$KELVO_SHOT"

# Without a GPU the program's own process keeps GL out (Mesa's software driver and LLVM, ~25 MB), while its
# web process, which WebKit gives an EGL display, maps them and draws the page shown above.
if ! compgen -G '/dev/dri/renderD*' >/dev/null; then
  program=$(xdotool getwindowpid "$window")
  web=$(pgrep -P "$program" '^WebKitWebProc' | head -1)
  [[ -n $web ]] || fail "no web process under the program"
  gl_driver='/(dri/[a-z0-9_]+_dri\.so|libLLVM[^/]*\.so[^/]*)$'
  grep -Eq "$gl_driver" "/proc/$web/maps" || fail "the web process maps no GL driver: the check below sees nothing"
  ! grep -Eq "$gl_driver" "/proc/$program/maps" ||
    fail "the program's own process maps GL without a GPU: $(grep -Eo "$gl_driver" "/proc/$program/maps" | sort -u | paste -sd' ')"
fi

# Close button (the window manager's Alt+F4): the window is hidden, the program keeps running.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_until 10 bash -c '! xdotool search --onlyvisible --name "$1" >/dev/null' _ "$title" || fail "close did not hide the window"
kill -0 "$pid" || fail "closing the window ended the program"

# A second launch reopens the hidden window in the running program and ends with status 0.
timeout 20 "$KELVO" || fail "second launch ended with $?"
wait_until 10 visible_windows "$title" >/dev/null || fail "the second launch did not bring the window back"
[[ $(visible_windows "$title" | wc -l) -eq 1 ]] || fail "a second window was created"
expect_quiet_stderr

# Without a display the application cannot be built: status 101 and one line on stderr.
status=0
DISPLAY= "$KELVO" 2>"$TEST_HOME/nodisplay" || status=$?
((status == 101)) || fail "no display: status $status"
[[ $(wc -l <"$TEST_HOME/nodisplay") -eq 1 ]] || fail "no display: $(cat "$TEST_HOME/nodisplay")"
