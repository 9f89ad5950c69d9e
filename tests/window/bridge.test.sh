# The bridge answers the top frame of the local origin only: a sandboxed sub-frame finds no bridge
# object, no message handler, and cannot reach the top frame's.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
timeout 30 "$PROBE" "$FIXTURES" main=bridge.html >"$out"
expect_line "$out" '^main echo \{"a":\[1,"é"\]\}$'
expect_line "$out" '"topHandler":"undefined","echo":\{"a":\[1,"é"\]\},"unknown":"Command nope not found"'
expect_line "$out" '"frame":\{"shell":"undefined","handler":"undefined","parentShell":"blocked","parentEvent":"blocked","direct":"blocked"\}'
if grep -q 'from-frame' "$out"; then fail "a sub-frame reached the shell: $(grep from-frame "$out")"; fi
