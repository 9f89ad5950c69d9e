# The status item as a StatusNotifierItem on a session with a watcher (the test's own), in place of the
# tray icon even where a tray runs: the item registers with the product's title, its icon as a PNG file
# and the status menu; the host's activation, left (Activate) or middle (SecondaryActivate), reaches the
# program as a left click (signed out, it brings the hidden principal window back); "Quitter Kelvo" clicked
# in the exported menu ends the program with status 0.
source "$(dirname "$0")/lib.sh"
serve fake_watcher
start_tray
start_in_background "$KELVO"
watcher=$TEST_HOME/fake_watcher

wait_until 20 grep -q '^registered ' "$watcher" || fail "no item registered with the watcher"
read -r _ name path < <(grep '^registered ' "$watcher")
item=$TEST_HOME/item
fake_watcher item "$name" "$path" >"$item" || fail "the item did not answer"
expect_line "$item" '^Title Kelvo$'
expect_line "$item" '^Status Active$'
icon=$(sed -n 's/^IconName //p' "$item")
[[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "the icon '$icon' is not a PNG file"
menu=$(fake_watcher menu "$name" "$path" | tr '\n' '|')
[[ $menu == 'Discussion texte|Discussion vocale|Action du clic|  Texte|  Vocal|Afficher Kelvo|Quitter Kelvo|' ]] ||
  fail "the exported menu reads: $menu"

wait_until 20 principal >/dev/null || fail "no principal window"
main=$(principal)
! status_item >/dev/null || fail "the tray shows an icon beside the status-notifier item"
for activation in Activate SecondaryActivate; do
  xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
  wait_until 10 hidden "$main" || fail "close did not hide the window"
  fake_watcher call "$name" "$path" "$activation" || fail "the item refused $activation"
  wait_until 10 shown "$main" || fail "$activation did not reach the program"
done

fake_watcher click "$name" "$path" 'Quitter Kelvo' || fail "the menu refused the click"
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "quitting from the exported menu did not end the program"
wait "$pid" || status=$?
((status == 0)) || fail "quit ended with status $status"
expect_quiet_stderr
