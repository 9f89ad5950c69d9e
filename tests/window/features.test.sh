# A page of the local origin loads a module script, a module worker, WebAssembly streamed with its
# content type, and uses storage and Web Crypto in a secure context.
source "$(dirname "$0")/lib.sh"
out=$TEST_HOME/out
timeout 30 "$PROBE" "$FIXTURES" main=features.html >"$out"
expect_line "$out" '^main report \{"module":"module","secure":true,"worker":42,"wasm":42,"localStorage":"stored","digest":32\}$'
