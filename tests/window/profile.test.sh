# The real program, signed in: the profile lists this window's session as a Linux device, "Cette session";
# signed out from the profile, the call shortcut no longer shows a call panel.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/instance.sh"

start_signed_in
page click 'combo box' 'Camille Martin' || fail "no account menu in the sidebar"
page click 'menu item' 'Préférences' 10 || fail "the account menu has no Préférences"
page wait heading 'Mon profil' 20 || fail "Préférences did not open the profile"
devices() { page text panel 'Appareils connectés' 5; }
wait_until 20 eval '[[ $(devices) == *Linux*Cette\ session* ]]' || fail "this session is not listed as Linux: $(devices)"
shot 5-profile

call_panel() { program_window 680 680; }
# Signed in, the shortcut shows the panel: what follows tells a sign-out apart from a dead shortcut.
xdotool key --clearmodifiers ctrl+alt+s
wait_until 20 call_panel >/dev/null || fail "signed in, Control+Alt+S did not show the call panel"
xdotool key --clearmodifiers ctrl+alt+s
wait_until 20 eval '! call_panel' || fail "Control+Alt+S did not hide the call panel"
# The button is at the page's foot: a click on the title, then End, scrolls the page down to it.
page click heading 'Mon profil'
xdotool key --clearmodifiers End
page click 'push button' 'Se déconnecter' || fail "no Se déconnecter in the profile"
# Signed out, the shell drops the call panel, hidden or not: the tree is read once the panel is gone.
panel_built() { xdotool search --name '^Kelvo$' 2>/dev/null | as_wide 680 680 >/dev/null; }
wait_until 30 eval '! panel_built' || fail "signed out, the call panel is kept"
page wait 'push button' 'Se connecter' 30 || fail "signing out did not lead to the sign-in pane"
xdotool key --clearmodifiers ctrl+alt+s
sleep 3
call_panel >/dev/null && fail "signed out, Control+Alt+S still shows a call panel"
expect_quiet_stderr
