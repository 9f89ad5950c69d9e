# The shell with a stand-in page: every instance window shows the program's menu bar, the call panel shows
# none (a quick-entry panel is all page), as read in the accessibility tree.
source "$(dirname "$0")/lib.sh"
unset NO_AT_BRIDGE  # windows and their menu bars are read in the accessibility tree
mkdir -p "$config"
printf '0\talpha.example\n3\tbeta.example\n' >"$config/clouds"
start_in_background "$SHELL_PROBE" "$FIXTURES/call"
wait_until 20 visible_windows '^Kelvo — alpha\.example$' >/dev/null || fail "no window for the principal instance"
timeout 20 "$SHELL_PROBE" "$FIXTURES/call" 'kelvo://node/conversation/k1?cloud=beta.example' || fail "second launch ended with $?"
wait_until 20 visible_windows '^Kelvo — beta\.example$' >/dev/null || fail "no window for the second instance"

# The call panel is the program's window as wide as the panel (680 px). Its shortcut works once the
# principal page has signed in: pressed again only while the panel is not shown, as a press toggles it.
call_panel() { program_window 600 760 >/dev/null; }
show_call_panel() { call_panel || { xdotool key --clearmodifiers ctrl+alt+s && wait_until 3 call_panel; }; }
wait_until 20 show_call_panel || fail "Control+Alt+S did not show the call panel"

# Width, title and menu bars shown, one line per window: both instance windows hold one, the panel none.
menu_bars() { page frames 'menu bar' | sort; }
expected=$'1282\tKelvo — alpha.example\t1\n1282\tKelvo — beta.example\t1\n680\tKelvo\t0'
wait_until 20 eval '[[ $(menu_bars) == "$expected" ]]' || fail "windows and their menu bars: $(menu_bars)"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
