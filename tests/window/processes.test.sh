# Web processes: a window that joins another's process loads its own page, in that process, and its bridge
# names it; a window on another store cannot join. A window's page unloaded frees its process and loads
# again, at the same address, when the window is shown; a page whose process another window shares stays.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
timeout 60 "$PROBE" "$FIXTURES" 'main=processes.html' >"$out" || { cat "$out" >&2; fail "the probe did not finish"; }
expect_line "$out" '^panel echo \{"role":"panel"\}$'
expect_line "$out" '^main echo \{"loaded":2,"unloaded":1,"joined":"a shared process needs the same data store","main":"another window shares the process of main","other":"done"\}$'
expect_line "$out" '^other echo \{"role":"other","hash":"#kept","loads":1\}$'
expect_line "$out" '^other echo \{"role":"other","hash":"#kept","loads":2\}$'
