# The call shortcuts through the desktop portal where the session offers one (the test's own), even on
# X11: once the principal page is signed in, both are bound in one portal session, each named as the
# status menu names it; the portal's activation of Control+Alt+S shows the call panel and a second one
# hides it; signed out, the program closes its portal session.
source "$(dirname "$0")/lib.sh"
serve fake_portal
events=$TEST_HOME/fake_portal
start_in_background "$SHELL_PROBE" "$FIXTURES/call"

bindings() { grep -c '^bound ' "$events"; }
bound_both() { (($(bindings) >= 2)); }
wait_until 60 bound_both || fail "the shortcuts were not bound: $(cat "$events")"
sleep 0.5
[[ $(bindings) == 2 && $(grep -c '^session ' "$events") == 1 ]] || fail "not bound once in one session: $(cat "$events")"
expect_line "$events" '^bound [0-9]+ CTRL\+ALT\+s Discussion texte$'
expect_line "$events" '^bound [0-9]+ CTRL\+ALT\+v Discussion vocale$'
text_call=$(sed -n 's/^bound \([0-9]*\) CTRL+ALT+s .*/\1/p' "$events")

# The call panel is the program's window as wide as the panel (680 px).
call_panel() { program_window 600 760 >/dev/null; }
no_call_panel() { ! call_panel; }
no_call_panel || fail "the call panel is shown before any shortcut"
fake_portal press "$text_call"
wait_until 10 call_panel || fail "the portal's Control+Alt+S did not show the call panel"
[[ -n ${KELVO_SHOT:-} ]] && import -window root "$KELVO_SHOT"
fake_portal press "$text_call"
wait_until 10 no_call_panel || fail "a second Control+Alt+S did not hide the call panel"

# A link gives the principal page a route: it reports itself signed out.
timeout 20 "$SHELL_PROBE" "$FIXTURES/call" 'kelvo://node/conversation/k1' || fail "second launch ended with $?"
wait_until 10 grep -q '^closed ' "$events" || fail "signed out, the portal session stayed open: $(cat "$events")"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
