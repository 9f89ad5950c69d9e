# A page whose web process crashes loads again on its route; a page that keeps crashing is reloaded three
# times, then left, with a line on standard error each time.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
"$PROBE" "$FIXTURES" 'main=crash.html' >"$out" 2>"$TEST_HOME/stderr" &
probe=$!

web_process() { pgrep -P "$probe" '^WebKitWebProc'; }
crashed=''
for loads in 1 2 3 4; do
  wait_until 30 grep -qx "main echo {\"hash\":\"#conv:crashed\",\"loads\":$loads}" "$out" ||
    fail "load $loads did not come on the route: $(cat "$out")"
  # The process that loaded this page, not the one just killed that may linger a moment.
  wait_until 10 eval '[[ -n $(web_process | grep -vx "${crashed:-none}") ]]' || fail "no web process under the probe"
  crashed=$(web_process | grep -vx "${crashed:-none}" | head -1)
  # SIGKILL: the engine's own SIGSEGV handler outlives a SEGV sent by kill, which no fault follows.
  kill -KILL "$crashed"
done
# The fourth crash in a minute is left: no fifth load, and the program keeps running.
sleep 5
! grep -q '"loads":5' "$out" || fail "the page was reloaded a fourth time in a minute"
kill -0 "$probe" || fail "the probe ended with its page"
expect_line "$TEST_HOME/stderr" '^kelvo: the page of main crashed; loading it again$'
(($(grep -c 'loading it again$' "$TEST_HOME/stderr") == 3)) || fail "not three reloads: $(cat "$TEST_HOME/stderr")"
expect_line "$TEST_HOME/stderr" '^kelvo: the page of main crashed again; left as it is$'
