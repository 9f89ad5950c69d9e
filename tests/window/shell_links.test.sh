# The shell with a stand-in page: a page link naming an instance, given to a second launch, opens that
# instance's window and sets the link's route there once its page has loaded; a sandboxed sub-frame
# cannot call a shell command while the top frame can.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.example\n3\tbeta.example\n' >"$config/clouds"
start_in_background "$SHELL_PROBE" "$FIXTURES/shell"

# The top frame of the principal window reached the shell; its sub-frame never does.
wait_until 20 grep -qx $'0\ttop.example' "$config/clouds" || fail "the top frame did not reach the shell: $(cat "$config/clouds")"
sleep 1
grep -q frame.example "$config/clouds" && fail "a sub-frame called a shell command: $(cat "$config/clouds")"

timeout 20 "$SHELL_PROBE" "$FIXTURES/shell" 'kelvo://node/conversation/k1?cloud=beta.example' || fail "second launch ended with $?"
wait_until 20 grep -qx $'3\tconv:k1' "$config/clouds" || fail "the route was not set in the window of beta.example: $(cat "$config/clouds")"
grep -qx $'0\ttop.example' "$config/clouds" || fail "the route reached another window: $(cat "$config/clouds")"
kill -0 "$pid" || fail "the first instance ended"
expect_quiet_stderr
