# The menu bar's keys with a stand-in page: Control+T and Control+N, which the page leaves alone, run the
# menu's "Tâches" and "Nouveau chat" in it; Control+K, which the page takes itself, never reaches the menu.
# "Affichage ▸ Format téléphone", chosen as a person would, turns the 1280 × 800 window into 420 × 900,
# whole on the screen, and back.
source "$(dirname "$0")/lib.sh"
unset NO_AT_BRIDGE  # the menus are worked through the accessibility tree
start_in_background "$SHELL_PROBE" "$FIXTURES/menu"
wait_until 20 visible_windows '^Kelvo$' >/dev/null || fail "no window"
window=$(program_window 1000 2000) || fail "no instance window"
xdotool windowactivate --sync "$window"
sleep 1  # the page's listeners

learned() { grep -qx $'0\t'"$1" "$config/clouds" 2>/dev/null; }
press() { xdotool windowactivate --sync "$window" key --clearmodifiers "$1"; }

press ctrl+t
wait_until 10 learned tasks || fail "Control+T did not reach the page: $(cat "$config/clouds" 2>/dev/null)"
press ctrl+n
wait_until 10 learned palette.discuss || fail "Control+N did not reach the page: $(cat "$config/clouds")"
press ctrl+k
wait_until 10 learned page-k.1 || fail "the page did not get Control+K: $(cat "$config/clouds")"
press ctrl+k
wait_until 10 learned page-k.2 || fail "the page did not get Control+K again: $(cat "$config/clouds")"
sleep 0.5
learned page-k.2 || fail "Control+K also ran the menu's search: $(cat "$config/clouds")"

size() { eval "$(xdotool getwindowgeometry --shell "$window")"; echo "${WIDTH}x$HEIGHT"; }
[[ $(size) == 1280x800 ]] || fail "the window is $(size), not 1280x800"
phone_format() {
  page click menu Affichage 10 || { page dump >&2; fail "no Affichage menu"; }
  page click 'check menu item' 'Format téléphone' 10 || { page dump >&2; fail "no Format téléphone item"; }
}
is_size() { [[ $(size) == "$1" ]]; }
# Low on the 1000 high screen: the phone format moves it up, its title bar counted, so that it stays whole
# on the screen.
xdotool windowmove --sync "$window" 100 90
# The window with the frame the window manager draws around it: its top and its height (xdotool counts
# the frame's title bar twice).
frame() {
  local extents
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')  # left right top bottom
  xwininfo -id "$window" | awk -v extents="$extents" '
    BEGIN { split(extents, e, " ") } /Absolute upper-left Y/ { y = $NF } /Height/ { h = $NF }
    END { print y - e[3], h + e[3] + e[4] }'
}
on_screen() { read -r top height < <(frame); ((top >= 0 && top + height <= 1000)); }
phone_format
wait_until 10 is_size 420x900 || fail "Format téléphone made the window $(size)"
wait_until 10 on_screen || fail "the phone format's window runs off the screen: top and height $(frame)"
phone_format
wait_until 10 is_size 1280x800 || fail "Format téléphone did not bring back 1280x800 but $(size)"

kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
