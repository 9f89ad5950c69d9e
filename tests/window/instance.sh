# The program against the stand-in server over HTTPS, and a new user's way to a signed-in window; sourced
# after lib.sh by the window tests that sign in. The instance's certificate comes from a throwaway authority
# that only the program trusts: the system's list of authorities is replaced, for the program alone, in a
# private mount namespace (which needs root: without it the test is skipped).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shots=${KELVO_SHOTS:-$TEST_HOME/shots}
mkdir -p "$shots"
# shot NAME: a picture of the screen, to be looked at, taken only where KELVO_SHOTS keeps them.
shot() { [[ -z ${KELVO_SHOTS:-} ]] || import -window root "$shots/$1.png"; }

unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace here" >&2; exit 77; }

tls=$TEST_HOME/tls
make_test_authority "$tls"

# On failure the page's tree goes to the test's output and the screen to a picture.
show_failure() {
  if (($1 != 0 && $1 != 77)); then
    page dump >&2 || true
    shot failure || true
  fi
  [[ -n ${KEEP_LOGS:-} ]] && cp "$TEST_HOME/stand-in.log" "$TEST_HOME/stderr" "$KEEP_LOGS/" 2>/dev/null || true
}
at_end show_failure

# The stand-in starts while the program starts and onboards, which need it only at the sign-in pane.
password=window-test-$RANDOM$RANDOM
# KELVO_STANDIN_MAIN: a script that starts the stand-in as tests/server/main.ts does, with data of its own.
(cd "$root" && KELVO_STANDIN_PORT=0 KELVO_STANDIN_PASSWORD=$password KELVO_STANDIN_TLS_CERT=$tls/server.pem \
  KELVO_STANDIN_TLS_KEY=$tls/server.key exec node_modules/.bin/tsx "${KELVO_STANDIN_MAIN:-tests/server/main.ts}") >"$TEST_HOME/stand-in.log" 2>&1 &
stand_in_url() { grep -Eo 'https://127\.0\.0\.1:[0-9]+' "$TEST_HOME/stand-in.log" | head -1; }
# await_stand_in: waits until the stand-in answers, then sets `instance` (its address) and, unless the test
# signs in as someone else, `email` (the seeded account's, which the stand-in names when it starts).
await_stand_in() {
  [[ -z ${instance:-} ]] || return 0
  wait_until 150 stand_in_url >/dev/null || { cat "$TEST_HOME/stand-in.log" >&2; fail "the stand-in did not start"; }
  instance=$(stand_in_url)
  instance=${instance#https://}
  : "${email:=$(sed -n 's/^Sign in as \([^;]*\);.*/\1/p' "$TEST_HOME/stand-in.log")}"
  [[ -n $email ]] || fail "the stand-in named no seeded account: $(cat "$TEST_HOME/stand-in.log")"
}

# The accessibility bridge is how the tests read and work the page.
unset NO_AT_BRIDGE
# WebKitGTK's web process can crash while the tests' accessibility client walks a page that is changing (a
# fault of the engine's, never seen without that client); the program loads the page again and says so.
STDERR_ALLOWED='^kelvo: the page of [a-z]+ crashed; loading it again$'
start_program() {
  start_in_background unshare --mount --propagation private -- \
    bash -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && exec "$2"' _ "$tls/authorities.crt" "$KELVO"
}

# onboard: a new device's first run, naming the assistant Maxime with the third face, up to the sign-in pane.
onboard() {
  page wait heading 'Je travaille avec vous' 30 || fail "no onboarding"
  [[ -z ${KELVO_SHOTS:-} ]] || sleep 1.5  # the blocks' entrance, for the picture
  shot 1-onboarding
  page click 'push button' 'Continuer'
  page wait heading 'Ce qui reste à vous, ce qui va à l’entreprise'
  page click 'push button' 'Continuer'
  page fill entry 'Son nom' 'Maxime'
  page click 'toggle button' 'Choisir le visage 3'
  page wait heading 'Voici Maxime.'
  shot 2-face
  page click 'push button' 'C’est parti'
  page wait heading 'Votre assistante s’appuie sur des services d’IA'
  shot 3-consent
  page click 'push button' 'Accepter et continuer'
  page wait 'push button' 'Se connecter'
  shot 4-signin
  await_stand_in
}

# instance_get PATH: the stand-in's answer to a GET as the seeded account (its password in $password), over
# HTTPS with the test authority.
instance_get() {
  local authority=(--cacert "$tls/authority.pem" --silent --show-error --fail) access
  access=$(curl "${authority[@]}" -H 'content-type: application/json' \
    -d "{\"email\":\"$email\",\"password\":\"$password\"}" "https://$instance/api/auth/login" |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["access_token"])')
  curl "${authority[@]}" -H "authorization: Bearer $access" "https://$instance$1"
}

# sign_in PASSWORD: fills the sign-in pane for the seeded account on the stand-in, and sends it.
sign_in() {
  page fill entry 'Adresse e-mail' "$email"
  page fill 'password text' 'Mot de passe' "$1"
  page fill entry 'Instance' "$instance"
  page click 'push button' 'Se connecter'
  if [[ $1 == "$password" ]]; then leave_start_page; fi
}

# window_titled_instance: the window is titled with the instance, once the page has reported it at sign-in.
# The shell rebuilds its menu bars then and builds the call panel: the tree is read only after that.
window_titled_instance() {
  wait_until 30 visible_windows "^Kelvo — ${instance//./\\.}\$" >/dev/null || fail "the window is not titled with the instance"
}

# An account's first start shows the company's welcome or news page; Escape leaves it for the home screen.
leave_start_page() {
  window_titled_instance
  local tail=' — Atelier Lumière · Maxime' shown
  shown=$(page first 30 'document web' "Chat$tail" 'document web' "Bienvenue$tail" 'document web' "Actualité$tail") || return 0
  if [[ $shown != "Chat$tail" ]]; then xdotool key --clearmodifiers Escape; fi
}

# start_signed_in: a new device's program, onboarded and signed in as the seeded account, up to its frame.
start_signed_in() {
  start_program
  onboard
  sign_in "$password"
  page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "the frame did not open after sign-in"
}
