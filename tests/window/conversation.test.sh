# The real program, signed in: a first message written in the window's composer opens a conversation, and
# the assistant's answer (the stand-in's run, streamed over HTTPS) shows in the window with its step. A
# picture copied in another program and pasted with Control+V uploads from the local origin to the instance.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_signed_in

page fill entry 'Écrivez à Maxime, ou dictez…' 'Bonjour Maxime, où en est le devis ?'
shot 5-typed
xdotool key --clearmodifiers Return
# While the page swaps home for the conversation and streams the answer, the test reads the instance, not
# the page: the engine's accessibility code can crash its web process when a walk of the tree meets nodes
# being replaced. The program then loads the page again on its route (one line on stderr), where the
# conversation, its answer kept, must show all the same.
answer_kept() {
  instance_get '/db/nodes?select=title,content_json&type=eq.conversation' | /usr/bin/python3 -c '
import json, sys
rows = json.load(sys.stdin)
sys.exit(not any(row["title"] == sys.argv[1] and any(run.get("status") == "COMPLETED" for run in (row["content_json"] or {}).get("runs", [])) for row in rows))
' 'Bonjour Maxime, où en est le devis ?'
}
wait_until 60 answer_kept || fail "Enter sent no message, or no answer came"
page wait 'document web' 'Bonjour Maxime, où en est le devis ? — Atelier Lumière · Maxime' 30 ||
  fail "Enter did not open a conversation"
# The step list shows once the answer is complete.
page wait 'push button' '1 étape' 30 || fail "no answer came"
page wait 'push button' 'Copier le message' 5 || fail "the answer has no bubble"
shot 6-answered

# Another program owns the clipboard with a PNG picture (image/png only, as a screenshot tool leaves it).
picture=$FIXTURES/face.png
"$CLIPBOARD_OWNER" "$picture" >"$TEST_HOME/clipboard" &
owner=$!
wait_until 10 grep -qsx owned "$TEST_HOME/clipboard" || fail "the clipboard owner did not start"
page click entry 'Répondez, ou dictez…' || fail "no reply field in the conversation"
xdotool key --clearmodifiers ctrl+v
# The instance grants the upload of a capture with the picture's checksum...
checksum=$(sha256sum "$picture" | cut -d' ' -f1)
chat_file() {
  instance_get "/db/chat_files?select=filename,conversation&checksum=eq.$checksum" |
    /usr/bin/python3 -c 'import json, sys; rows = json.load(sys.stdin); print(*(rows[0].values() if rows else []))'
}
wait_until 30 eval '[[ $(chat_file) == capture-*.png* ]]' || fail "the pasted picture was not offered for upload: $(chat_file)"
shot 7-pasted
# ...and takes it into the conversation with the next message only once its bytes are in the storage with
# that checksum: the upload went through.
# Enter sends nothing while the upload runs, and nothing once the field is empty: pressed until it sends.
page fill entry 'Répondez, ou dictez…' 'Voici la photo'
sent_with_picture() {
  xdotool key --clearmodifiers Return
  sleep 1
  [[ $(chat_file) =~ ^capture-.*\.png\ [0-9a-f-]{36}$ ]]
}
wait_until 30 sent_with_picture || fail "the pasted picture did not reach the conversation: $(chat_file)"
kill "$owner" 2>/dev/null || true
expect_quiet_stderr
