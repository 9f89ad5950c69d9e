# The real program: a sign-in link for an instance the shell does not know asks first; once accepted the
# instance is added and its window opens, its page runs the sign-in script, and the script's message
# (the server cannot be reached) comes back to the shell as a native dialog.
source "$(dirname "$0")/lib.sh"
mkdir -p "$config"
printf '0\talpha.invalid\n' >"$config/clouds"
start_in_background "$KELVO"
wait_until 20 visible_windows '^Kelvo — alpha\.invalid$' >/dev/null || fail "no principal window"

timeout 20 "$KELVO" 'kelvo://auth/login?cloud=gamma.invalid#secret=s3cr3t' || fail "second launch ended with $?"
wait_until 20 visible_windows '^Confirmer l’instance$' >/dev/null || fail "no confirmation for an unknown instance"
grep -q gamma "$config/clouds" && fail "the instance was added before the user accepted"
dialog=$(visible_windows '^Confirmer l’instance$' | head -1)
xdotool windowactivate --sync "$dialog" key --clearmodifiers Return

wait_until 20 visible_windows '^Kelvo — gamma\.invalid$' >/dev/null || fail "no window for the accepted instance"
grep -qx $'1\tgamma.invalid' "$config/clouds" || fail "the instance was not saved: $(cat "$config/clouds")"
wait_until 30 visible_windows '^Lien de connexion$' >/dev/null || fail "the sign-in script did not report back"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
