# A page that keeps crashing is left after three reloads in a minute; what the person then asks of its
# window loads its last page again: "Actualiser la page" (Control+R), a link routed to the window, and
# closing and showing it again.
source "$(dirname "$0")/lib.sh"
page() { /usr/bin/python3 "$(dirname "$0")/page.py" "$@"; }
unset NO_AT_BRIDGE  # the page is read through the accessibility tree
start_in_background "$SHELL_PROBE" "$FIXTURES/closed-windows"
loaded() { page wait heading "principale chargée $1 fois" 30 || { page dump >&2; fail "the page did not load a $1th time"; }; }
loaded 1
window=$(principal)

web_process() { pgrep -P "$pid" '^WebKitWebProc'; }
crashed=''
crash() {
  # The process that loaded this page, not the one just killed that may linger a moment.
  wait_until 10 eval '[[ -n $(web_process | grep -vx "${crashed:-none}") ]]' || fail "no web process under the program"
  crashed=$(web_process | grep -vx "${crashed:-none}" | head -1)
  kill -KILL "$crashed"
}
left_times() { (($(grep -c 'left as it is$' "$TEST_HOME/stderr") == $1)); }
left() {  # COUNT: the page has been left as it is COUNT times
  wait_until 20 left_times "$1" || fail "the page was not left: $(cat "$TEST_HOME/stderr")"
}
for loads in 2 3 4; do
  crash
  loaded "$loads"
done
crash
left 1

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+r
loaded 5
# Three reloads in the last minute already: the next crash leaves the page again at once.
crash
left 2
"$SHELL_PROBE" "$FIXTURES/closed-windows" 'kelvo://docs'
loaded 6
crash
left 3
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_until 10 eval '! shown "$window"' || fail "the window did not close"
"$SHELL_PROBE" "$FIXTURES/closed-windows"  # as the desktop does to bring the program forward
wait_until 10 shown "$window" || fail "the window did not come back"
loaded 7
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr '^kelvo: the page of main crashed'
