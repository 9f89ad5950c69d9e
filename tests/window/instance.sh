# The program against the stand-in server over HTTPS, and a new user's way to a signed-in window; sourced
# after lib.sh by the window tests that sign in. The instance's certificate comes from a throwaway authority
# that only the program trusts: the system's list of authorities is replaced, for the program alone, in a
# private mount namespace (which needs root: without it the test is skipped).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
page() { /usr/bin/python3 "$root/tests/window/page.py" "$@"; }
shots=${KELVO_SHOTS:-$TEST_HOME/shots}
mkdir -p "$shots"
shot() { import -window root "$shots/$1.png"; }

unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace here" >&2; exit 77; }

tls=$TEST_HOME/tls
make_test_authority "$tls"

# On failure the page's tree goes to the test's output and the screen to a picture.
finish() {
  local status=$?
  if ((status != 0 && status != 77)); then
    page dump >&2 || true
    shot failure || true
  fi
  kill ${pid:-} ${tray:-} $stand_in 2>/dev/null || true
  [[ -n ${KEEP_LOGS:-} ]] && cp "$TEST_HOME/stand-in.log" "$TEST_HOME/stderr" "$KEEP_LOGS/" 2>/dev/null || true
}

password=window-test-$RANDOM$RANDOM
# KELVO_STANDIN_MAIN: a script that starts the stand-in as tests/server/main.ts does, with data of its own.
(cd "$root" && KELVO_STANDIN_PORT=0 KELVO_STANDIN_PASSWORD=$password KELVO_STANDIN_TLS_CERT=$tls/server.pem \
  KELVO_STANDIN_TLS_KEY=$tls/server.key exec node_modules/.bin/tsx "${KELVO_STANDIN_MAIN:-tests/server/main.ts}") >"$TEST_HOME/stand-in.log" 2>&1 &
stand_in=$!
trap finish EXIT
stand_in_url() { grep -Eo 'https://127\.0\.0\.1:[0-9]+' "$TEST_HOME/stand-in.log" | head -1; }
wait_until 150 stand_in_url >/dev/null || { cat "$TEST_HOME/stand-in.log" >&2; fail "the stand-in did not start"; }
instance=$(stand_in_url)
instance=${instance#https://}
email=$(cd "$root" && node_modules/.bin/tsx -e "import('./tests/server/fixtures.ts').then((f) => console.log(f.SEEDED_ACCOUNT.email))")

# The accessibility bridge is how the tests read and work the page.
unset NO_AT_BRIDGE
# WebKitGTK's web process can crash while the tests' accessibility client walks a page that is changing (a
# fault of the engine's, never seen without that client); the program loads the page again and says so.
STDERR_ALLOWED='^kelvo: the page of [a-z]+ crashed; loading it again$'
start_program() {
  start_in_background unshare --mount --propagation private -- \
    bash -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && exec "$2"' _ "$tls/authorities.crt" "$KELVO"
  trap finish EXIT
}

# onboard: a new device's first run, naming the assistant Maxime with the third face, up to the sign-in pane.
onboard() {
  page wait heading 'Je travaille avec vous' 30 || fail "no onboarding"
  sleep 1.5  # the blocks' entrance, for the picture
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

# An account's first start shows the company's welcome or news page; Escape leaves it for the home screen.
leave_start_page() {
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
