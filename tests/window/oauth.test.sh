# The real program connects a person's Google account: "Brancher mon compte Google" opens the provider's
# consent in the default browser, a stand-in that answers it as a person would and hands the instance's
# kelvo://oauth-return link to a second launch of the program; the window that asked shows the outcome and
# lists the account.
program=$KELVO
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

browsed=$TEST_HOME/browsed
cat >"$TEST_HOME/browser" <<SCRIPT
#!/bin/bash
exec >>"$browsed" 2>&1
[[ -e "$TEST_HOME/opens-nothing" ]] && { echo "opened nothing for \$1"; exit 0; }
echo "opened \$1"
link=\$(curl --cacert "$tls/authority.pem" --silent --show-error --output /dev/null --write-out '%header{location}' --data decision=allow "\$1")
echo "sent on to \$link"
[[ \$link == kelvo://* ]] && timeout 20 "$program" "\$link"
echo "second launch ended with \$?"
SCRIPT
chmod +x "$TEST_HOME/browser"
default_browser "$TEST_HOME/browser" https

start_program
# Julien has no Google account yet; his assistant is Hélios, and his monthly review is due. His address is
# read while the program starts, which needs it only at the sign-in pane.
email=$(cd "$root" && node_modules/.bin/tsx -e "import('./tests/server/fixtures.ts').then((f) => console.log(f.PEOPLE.julien.email))")
onboard
page fill entry 'Adresse e-mail' "$email"
page fill 'password text' 'Mot de passe' "$password"
page fill entry 'Instance' "$instance"
page click 'push button' 'Se connecter'
window_titled_instance
page click 'push button' 'Plus tard' 30 || fail "Julien's monthly review did not ask"
page wait 'document web' 'Bienvenue — Atelier Lumière · Hélios' 30 || fail "the frame did not open after sign-in"
xdotool key --clearmodifiers Escape
page click 'combo box' 'Julien Bernard' || fail "no account menu in the sidebar"
page click 'menu item' 'Préférences' 10 || fail "the account menu has no Préférences"
page click link 'Ses outils' 20 || fail "the preferences have no Ses outils"
page click 'push button' 'Google Gmail, Google Drive, Google Agenda · 0 allumé sur 3 Vous À brancher' 30 ||
  fail "Ses outils does not list Google to connect"
page click 'push button' 'Brancher mon compte Google' 30 || fail "Google cannot be connected from its page"

wait_until 30 grep -q '^second launch ended' "$browsed" 2>/dev/null || fail "the browser did not finish: $(cat "$browsed" 2>/dev/null)"
expect_line "$browsed" "^opened https://$instance/api/auth/connections/consent/"
expect_line "$browsed" '^sent on to kelvo://oauth-return\?connection_result='
expect_line "$browsed" '^second launch ended with 0$'
page wait 'push button' 'Débrancher' 30 || fail "the Google page does not show the account connected"
# The outcome's notice: WebKitGTK gives its words no accessible text, so its close button stands for it.
page wait 'push button' 'Fermer' 10 || fail "the outcome is not shown"
shot 5-connected
accounts() { instance_get '/db/drive_accounts?select=provider,label'; }
[[ $(accounts) == *'"provider":"google","label":"'"$email"'"'* ]] || fail "the account was not kept: $(accounts)"
(($(visible_windows '^Kelvo( — .+)?$' | wc -l) == 1)) || fail "the return opened another window"

# A browser that opens nothing: the program stops waiting after ten seconds, and the person may connect again.
touch "$TEST_HOME/opens-nothing"
page click 'push button' 'Ajouter un autre compte' || fail "no way to add another Google account"
wait_until 10 grep -q '^opened nothing for' "$browsed" || fail "the browser was not asked: $(cat "$browsed")"
sleep 11
rm "$TEST_HOME/opens-nothing"
page click 'push button' 'Ajouter un autre compte' || fail "the button did not come back after the wait"
wait_until 30 eval '(($(grep -c "^second launch ended with 0$" "$browsed") == 2))' || fail "the second connection did not finish: $(cat "$browsed")"
wait_until 10 eval '(($(accounts | grep -o "\"provider\":\"google\"" | wc -l) == 2))' || fail "the second account was not kept: $(accounts)"
expect_quiet_stderr
