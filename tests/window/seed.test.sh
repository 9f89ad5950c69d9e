# The initialisation script seeds the server address before any page script runs, in the top frame,
# whatever characters the host holds.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
timeout 30 "$PROBE" "--seed=api.beta\"'</script>\\" "$FIXTURES" main=seed.html >"$out"
expect_line "$out" '^main report \{"server":"https://api.beta\\"'"'"'</script>\\\\"\}$'
