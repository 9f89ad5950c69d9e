# An instance window closed and shown again by its link, over and over, as a person would: each close
# unloads its page and ends its data store's network process, and showing it again loads its page anew
# without the program keeping memory each time (a page view whose web process was ended and started again
# kept the last page's picture, ~4 MB, at every cycle).
source "$(dirname "$0")/lib.sh"
page() { /usr/bin/python3 "$(dirname "$0")/page.py" "$@"; }
unset NO_AT_BRIDGE  # the page is read through the accessibility tree
mkdir -p "$config"
printf '1\tone.example\n' >"$config/clouds"
start_in_background "$SHELL_PROBE" "$FIXTURES/closed-windows"
wait_until 20 principal >/dev/null || fail "no principal window"

children() { pgrep -c -P "$pid" "^$1" || true; }  # the kernel keeps 15 characters of a name
private_kib() { awk '/^Private_(Clean|Dirty):/ { kib += $2 } END { print kib }' "/proc/$pid/smaps_rollup"; }
instance() { program_window 1000 2000 '^Kelvo — one\.example$'; }
show_instance() {  # LOADS: opened by its link, its page on screen for the LOADS-th time
  "$SHELL_PROBE" "$FIXTURES/closed-windows" 'kelvo://docs?cloud=one.example'
  page wait heading "one.example chargée $1 fois" 30 || { page dump >&2; fail "the page did not load a $1th time"; }
}
close_instance() {
  xdotool windowactivate --sync "$(instance)" key --clearmodifiers alt+F4
  wait_until 20 eval '! instance >/dev/null' || fail "the window did not close"
  wait_until 20 eval '(($(children WebKitWebProc) == 1))' || fail "the closed window's page kept its process"
}

show_instance 1
(($(children WebKitNetwork) == 2)) || fail "$(children WebKitNetwork) network processes with both windows open, not 2"
close_instance
wait_until 20 eval '(($(children WebKitNetwork) == 1))' || fail "the closed window's store kept its network process"
show_instance 2
close_instance
first=$(private_kib)
cycles=8
for loads in $(seq 3 $((cycles + 2))); do
  show_instance "$loads"
  close_instance
done
last=$(private_kib)
growth=$(((last - first) / cycles))
echo "private memory: $first KiB after the second close, $last KiB after $cycles more, $growth KiB a cycle"
((growth < 512)) || fail "the program grows by $growth KiB each time a window is closed and shown again"
kill -0 "$pid" || fail "the program ended"
expect_quiet_stderr
