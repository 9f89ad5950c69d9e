# The shell with a stand-in page: a page link naming an instance, given to a second launch, opens that
# instance's window and sets the link's route there once its page has loaded; closed, that window's page
# is unloaded and loads again when a launch brings the window back; a sandboxed sub-frame cannot call a
# shell command while the top frame can.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.example\n3\tbeta.example\n' >"$config/clouds"
start_in_background "$SHELL_PROBE" "$FIXTURES/shell"

# The top frame of the principal window reached the shell; its sub-frame never does.
wait_until 20 grep -qx $'0\ttop.example' "$config/clouds" || fail "the top frame did not reach the shell: $(cat "$config/clouds")"
sleep 1
grep -q frame.example "$config/clouds" && fail "a sub-frame called a shell command: $(cat "$config/clouds")"

timeout 20 "$SHELL_PROBE" "$FIXTURES/shell" 'kelvo://node/conversation/k1?cloud=beta.example' || fail "second launch ended with $?"
wait_until 20 grep -qx $'3\tconv.k1' "$config/clouds" || fail "the route was not set in the window of beta.example: $(cat "$config/clouds")"
grep -qx $'0\ttop.example' "$config/clouds" || fail "the route reached another window: $(cat "$config/clouds")"
# Closed, the window unloads its page; a link for the instance shows it, and the link's route is set
# once the page has loaded again.
# Its web process ends; the principal page's stays, shared with the call panel.
beta() { visible_windows '^Kelvo — conv\.k[12]$' | head -1; }
web_processes() { pgrep -c -P "$pid" '^WebKitWebProces' || true; }
wait_until 20 beta >/dev/null || fail "no window titled with the route"
[[ $(web_processes) == 2 ]] || fail "$(web_processes) web processes for two instance windows and the call panel"
xdotool windowactivate --sync "$(beta)" key --clearmodifiers alt+F4
wait_until 10 eval '! beta >/dev/null' || fail "closing did not hide the window"
wait_until 10 eval '[[ $(web_processes) == 1 ]]' || fail "$(web_processes) web processes once the window is closed"
timeout 20 "$SHELL_PROBE" "$FIXTURES/shell" 'kelvo://node/conversation/k2?cloud=conv.k1' || fail "third launch ended with $?"
wait_until 20 beta >/dev/null || fail "the link did not show the window again"
wait_until 20 grep -qx $'3\tconv.k2' "$config/clouds" || fail "the route did not reach the page loaded again: $(cat "$config/clouds")"
kill -0 "$pid" || fail "the first instance ended"
expect_quiet_stderr
