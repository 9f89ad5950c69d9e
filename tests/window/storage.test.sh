# Each instance has its own data store: a value stored by one is absent in another and present in a
# second window on the same store; each store keeps its data in a folder of its own.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
timeout 30 "$PROBE" --done=2 "$FIXTURES" 'main=storage.html?set=main' >"$out"
expect_line "$out" '^cloud-1 report \{"value":null\}$'
expect_line "$out" '^again report \{"value":"main"\}$'
stores=$XDG_DATA_HOME/test.kelvo.probe/webkit
[[ -d $stores/default && -d $stores/01000000000000000000000000000000 ]] || { ls -R "$stores" >&2; fail "store folders"; }
