# The shell with a stand-in page whose script tries to send the window away: the top frame stays on the
# page (or comes back to it), and an outside address it is sent to by a click opens in the default
# browser, a stand-in that writes down what it is given.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.example\n' >"$config/clouds"

opened=$TEST_HOME/opened
cat >"$TEST_HOME/browser" <<SCRIPT
#!/bin/sh
echo "\$1" >>"$opened"
SCRIPT
chmod +x "$TEST_HOME/browser"
default_browser "$TEST_HOME/browser" https mailto

start_in_background "$SHELL_PROBE" "$FIXTURES/guard"
expected=$'0\tguard.back.back.kept.kept.kept.kept.kept.kept.kept'
wait_until 40 grep -q guard "$config/clouds" || fail "the page never finished its tries: $(cat "$config/clouds")"
grep -qx "$expected" "$config/clouds" || fail "the window left the page: $(cat "$config/clouds"), expected $expected"
[[ ! -e $opened ]] || fail "a script alone opened the browser: $(cat "$opened")"

window=$(program_window 300 2000 '^Kelvo — guard') || fail "no window titled with the page's notes"
xdotool mousemove --window "$window" 200 200 click 1
wait_until 20 grep -qx $'0\tclicked.kept' "$config/clouds" || fail "the click left the page: $(cat "$config/clouds")"
wait_until 10 test -s "$opened" || fail "the clicked address did not reach the browser"
[[ $(cat "$opened") == https://example.com/clicked ]] || fail "the browser was given: $(cat "$opened")"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
