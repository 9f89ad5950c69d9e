# The real program, signed in: a face picked in the assistant's settings is saved for the program, whose
# windows take it as their icon.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_signed_in
saved_face() { cat "$config/avatar" 2>/dev/null; }
wait_until 20 eval '[[ $(saved_face) == avatar-03 ]]' || fail "the onboarding's face was not saved: $(saved_face)"

page click 'combo box' 'Camille Martin' || fail "no account menu in the sidebar"
page click 'menu item' 'Préférences' 10 || fail "the account menu has no Préférences"
page click link 'Apparence' 20 || fail "the preferences have no Apparence"
page click 'toggle button' 'Visage 5' 30 || fail "no faces to pick in Apparence"
wait_until 20 eval '[[ $(saved_face) == avatar-05 ]]' || fail "the picked face was not saved: $(saved_face)"
shot 5-face-picked
page click 'toggle button' 'Visage 3' 10
wait_until 20 eval '[[ $(saved_face) == avatar-03 ]]' || fail "the face picked again was not saved: $(saved_face)"
expect_quiet_stderr
