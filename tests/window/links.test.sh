# Single instance: the launch link reaches the first instance's shell; a second launch hands its links
# to the running instance and ends at once.
source "$(dirname "$0")/lib.sh"
first=$TEST_HOME/first
"$PROBE" "$FIXTURES" main=features.html -- kelvo://node/launch not-a-link >"$first" &
pid=$!
wait_until 20 grep -q '^launch ' "$first" || fail "no launch line"
expect_line "$first" '^launch kelvo://node/launch$'
timeout 20 "$PROBE" "$FIXTURES" main=features.html -- KELVO://node/abc?cloud=beta >"$TEST_HOME/second" || fail "second launch failed"
wait "$pid" || fail "first instance ended with $?"
expect_line "$first" '^links KELVO://node/abc\?cloud=beta$'
[[ ! -s $TEST_HOME/second ]] || fail "the second launch opened windows: $(cat "$TEST_HOME/second")"
