# The assistant's face as the icon: a page announcing avatar-03 gives the program's windows that face as
# their icon (_NET_WM_ICON, which the toolkit scales down); after a restart with a page that announces
# nothing, the same icon comes from the saved face.
source "$(dirname "$0")/lib.sh"
# The icon property's values, one a line: width, height, then the pixels.
icon() { xprop -id "$1" -notype 32c _NET_WM_ICON 2>/dev/null | sed -n 's/^_NET_WM_ICON = //p' | tr -d ' ' | tr ',' '\n'; }
icon_sum() { icon "$1" | md5sum; }

start_in_background "$SHELL_PROBE" "$FIXTURES/avatar"
wait_until 20 program_window 1000 2000 >/dev/null || fail "no instance window"
window=$(program_window 1000 2000)
# The page announces its face a moment after it has loaded: until then the window has the program's icon.
own=$(icon_sum "$window")
wait_until 20 bash -c '[[ $(cat "$1" 2>/dev/null) == avatar-03 ]]' _ "$config/avatar" || fail "the face was not saved"
# A picture: more than a few hundred pixels that are not transparent black.
face_shown() { [[ $(icon_sum "$window") != "$own" ]] && (($(icon "$window" | tail -n +3 | grep -cv '^0$') > 300)); }
wait_until 10 face_shown || fail "the window's icon did not change to the face"
face=$(icon_sum "$window")
kill "$pid"
wait "$pid" 2>/dev/null || true
expect_quiet_stderr

# The menu fixture's page announces no face: the icon comes from the saved file.
start_in_background "$SHELL_PROBE" "$FIXTURES/menu"
wait_until 20 program_window 1000 2000 >/dev/null || fail "no instance window after the restart"
window=$(program_window 1000 2000)
same_face() { [[ $(icon_sum "$window") == "$face" ]]; }
wait_until 10 same_face || fail "after a restart the icon is not the saved face"
expect_quiet_stderr
