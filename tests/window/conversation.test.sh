# The real program, signed in: a first message written in the window's composer opens a conversation, and
# the assistant's answer (the stand-in's run, streamed over HTTPS) shows in the window with its step.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_program
onboard
sign_in "$password"
page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "the frame did not open after sign-in"

page fill entry 'Écrivez à Maxime, ou dictez…' 'Bonjour Maxime, où en est le devis ?'
shot 5-typed
xdotool key --clearmodifiers Return
page wait 'document web' 'Bonjour Maxime, où en est le devis ? — Atelier Lumière · Maxime' 30 ||
  fail "Enter did not open a conversation"
# The step list shows once the answer is complete.
page wait 'push button' '1 étape' 30 || fail "no answer came"
page wait 'push button' 'Copier le message' 5 || fail "the answer has no bubble"
shot 6-answered
expect_quiet_stderr
