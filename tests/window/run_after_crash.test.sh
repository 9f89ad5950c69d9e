# The real program, signed in: while an answer streams, the page's web process dies; the program loads the
# conversation again, and the page picks the answer up where the instance is with it and shows it to its end.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

message='Un long point sur la pose des suspensions'
# unfinished_runs: how many of the assistant's runs the instance still has going on.
unfinished_runs() {
  instance_get '/db/runs?select=id&capability=eq.assistant.chat&finished_at=is.null' |
    /usr/bin/python3 -c 'import json, sys; print(len(json.load(sys.stdin)))'
}

start_signed_in
page fill entry 'Écrivez à Maxime, ou dictez…' "$message"
xdotool key --clearmodifiers Return
wait_until 60 eval '(($(unfinished_runs) == 1))' || fail "Enter started no run"
page wait 'document web' "$message — Atelier Lumière · Maxime" 30 || fail "Enter did not open a conversation"
page wait 'push button' 'Arrêter la réponse' 30 || fail "the answer did not start streaming"
shot 5-streaming

# SIGKILL: the engine's own SIGSEGV handler outlives a SEGV sent by kill, which no fault follows.
web_processes=$(pgrep -P "$pid" '^WebKitWebProc') || fail "no web process under the program"
kill -KILL $web_processes
wait_until 30 grep -q 'crashed; loading it again$' "$TEST_HOME/stderr" || fail "the program did not load the page again"

# Loaded again on the conversation, the page shows the answer as still coming while the instance runs it...
page wait 'push button' 'Arrêter la réponse' 40 || fail "after the crash, the page did not pick the streaming answer up"
(($(unfinished_runs) == 1)) || fail "the run ended before the page showed it streaming: nothing was followed"
shot 6-followed
# ...then to its end: the whole answer the instance kept shows in the page.
wait_until 90 eval '(($(unfinished_runs) == 0))' || fail "the run did not end"
answer=$(instance_get '/db/nodes?select=title,content_json&type=eq.conversation' | /usr/bin/python3 -c '
import json, sys
rows = [row for row in json.load(sys.stdin) if row["title"] == sys.argv[1]]
print(rows[0]["content_json"]["runs"][-1]["content"].strip())
' "$message") || fail "the instance did not keep the answer"
page holds 30 "$answer" || fail "the page did not show the answer to its end"
wait_until 10 eval "! page wait 'push button' 'Arrêter la réponse' 0 2>/dev/null" || fail "the page still shows the answer as coming"
shot 7-ended
expect_quiet_stderr
