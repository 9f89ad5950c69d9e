# The real program, as a new user, signs in through the instance's identity provider: the sign-on page
# opens in the default browser, a stand-in that follows the provider as a browser would (trusting the
# test's authority) and hands the provider's kelvo://sso-return link to a second launch of the program;
# the window that started the sign-on ends signed in.
# The browser runs in the program's own namespaces, where the update host is already out of reach: it
# launches the program itself, not the test's wrapper.
program=$KELVO
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

browsed=$TEST_HOME/browsed
cat >"$TEST_HOME/browser" <<SCRIPT
#!/bin/bash
# Only the provider's answer is read: it sends the browser on to the program's own link.
exec >>"$browsed" 2>&1
echo "opened \$1"
link=\$(curl --cacert "$tls/authority.pem" --silent --show-error --output /dev/null --write-out '%header{location}' "\$1")
echo "sent on to \$link"
[[ \$link == kelvo://* ]] && timeout 20 "$program" "\$link"
echo "second launch ended with \$?"
SCRIPT
chmod +x "$TEST_HOME/browser"
default_browser "$TEST_HOME/browser" https

start_program
onboard
# The instance offers its single sign-on once the pane knows it: sending the pane with the instance alone
# (no password) names it.
page fill entry 'Instance' "$instance"
page click 'push button' 'Se connecter'
page click 'push button' 'Continuer avec Microsoft' 30 || fail "the instance's single sign-on is not offered"
shot 5-sso-offered

wait_until 30 grep -q '^second launch ended' "$browsed" 2>/dev/null || fail "the browser did not finish: $(cat "$browsed" 2>/dev/null)"
expect_line "$browsed" "^opened https://$instance/api/auth/sso/provider/authorize\?state="
expect_line "$browsed" '^sent on to kelvo://sso-return\?sso_code=[A-Za-z0-9_-]+$'
expect_line "$browsed" '^second launch ended with 0$'

# Signed in, as after a password: the frame shows the assistant's name, the window is titled with the
# instance, and the shell keeps the instance as the principal one.
leave_start_page
page wait 'document web' 'Chat — Atelier Lumière · Maxime' 30 || fail "the frame did not open after the sign-on's return"
(($(visible_windows '^Kelvo( — .+)?$' | wc -l) == 1)) || fail "the return opened another window"
shot 6-signed-in
grep -qx $'0\t'"$instance" "$config/clouds" || fail "the instance was not kept: $(cat "$config/clouds")"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
