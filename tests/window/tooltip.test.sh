# A tooltip does not outlive its screen: the pointer rests on a button until its tooltip shows, then the
# page changes to another screen under the still pointer; the tooltip goes with the button.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
pages=$TEST_HOME/pages  # the page's folder, where the test puts the file that moves it to its next screen
mkdir -p "$pages"
cp "$FIXTURES/tooltip.html" "$FIXTURES/program-icon.png" "$pages"
"$PROBE" "$pages" 'main=tooltip.html' >"$out" 2>"$TEST_HOME/stderr" &
probe=$!
wait_until 20 grep -qx 'main echo {"screen":"Connexion"}' "$out" || fail "the page did not load: $(cat "$out")"
window=$(visible_windows '^probe main$' | head -1)
xdotool windowmove --sync "$window" 0 0
xdotool windowactivate --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# GTK draws a tooltip in a window of its own, titled after the program.
tooltip() { visible_windows '^probe$' >/dev/null; }
# Moved by a pixel at a time, as a hand does: GTK waits for the pointer to rest.
for step in 1 2 3 4 5; do
  xdotool mousemove $((X + 300 + step)) $((Y + 230))
  sleep 0.1
done
wait_until 10 tooltip || fail "no tooltip over the button"
touch "$pages/next"
wait_until 20 grep -qx 'main echo {"screen":"Accueil"}' "$out" || fail "the page did not change: $(cat "$out")"
wait_until 5 eval '! tooltip' || fail "the button's tooltip stayed over the next screen"
kill -0 "$probe" || fail "the probe ended"
