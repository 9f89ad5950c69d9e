# The real program: a page link naming a known instance, given to a second launch, opens that instance's
# window in the running program (titled with the instance's name); a link naming no known instance
# opens nothing.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.example\n3\tbeta.example\n' >"$config/clouds"
start_in_background "$KELVO"
wait_until 20 visible_windows '^Kelvo — alpha\.example$' >/dev/null || fail "no principal window"

timeout 20 "$KELVO" 'kelvo://node/conversation/k1?cloud=gamma.example' || fail "second launch ended with $?"
timeout 20 "$KELVO" 'kelvo://node/conversation/k1?cloud=beta.example' || fail "third launch ended with $?"
wait_until 20 visible_windows '^Kelvo — beta\.example$' >/dev/null || fail "the link did not open the window of beta.example"
[[ -z $(visible_windows 'gamma') ]] || fail "a link naming an unknown instance opened a window"
[[ $(visible_windows '^Kelvo' | wc -l) -eq 2 ]] || fail "unexpected windows: $(visible_windows '^Kelvo' | xargs -n1 xdotool getwindowname)"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
