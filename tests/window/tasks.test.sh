# The real program, signed in: a task link given to a second launch opens "Mes tâches" with the late and
# today's tasks grouped by WebKit's own clock and time zone, and ticking a task writes its status.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_signed_in

timeout 20 "$KELVO" 'kelvo://tasks' || fail "second launch ended with $?"
page wait heading 'Mes tâches' 30 || fail "the link did not open Mes tâches"
page wait heading 'En retard' 20 || fail "no late group"
page wait heading 'Aujourd’hui' 5 || fail "no group for today"
shot 5-my-tasks

status() {
  instance_get '/db/nodes?select=status&key=eq.commander-laiton' |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["status"])'
}
[[ $(status) == todo ]] || fail "the late task is not open: $(status)"
# The late group comes first: its task's box is the first one.
page click 'check box' 'Marquer comme faite' || fail "no task to tick"
wait_until 10 eval '[[ $(status) == done ]]' || fail "the tick did not write the status: $(status)"
page wait heading 'Faites aujourd’hui' 10 || fail "the done task did not move under Faites aujourd’hui"
shot 6-ticked
expect_quiet_stderr
