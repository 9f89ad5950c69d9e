# A 50 MB file dragged from another program onto a window reaches the page whole, read from the file: the
# program hands the page an address rather than the file's text, so its memory grows by far less than the
# file while the page reads it (in Base64 over the bridge it grew by five times the file, for seconds).
source "$(dirname "$0")/lib.sh"
size=50000000
head -c "$size" /dev/urandom >"$TEST_HOME/grand.bin"
start_in_background "$SHELL_PROBE" "$FIXTURES/drop-file"
wait_until 20 program_window 600 4000 '^Kelvo' >/dev/null || fail "no principal window"
main=$(program_window 600 4000 '^Kelvo')
xdotool windowmove --sync "$main" 400 100

private_kib() { awk '/^Private_(Clean|Dirty):/ { kib += $2 } END { print kib }' "/proc/$pid/smaps_rollup"; }
reported() { sed -n 's/^0\tdrop\.//p' "$config/clouds" 2>/dev/null; }
before=$(private_kib)
peak=$before
# Reads the program's memory while the page takes the file, until the page has it.
arrived() {
  local kib
  kib=$(private_kib)
  ((kib > peak)) && peak=$kib
  [[ -n $(reported) ]]
}
drag_file "$TEST_HOME/grand.bin" 720 400
wait_until 60 arrived || fail "the dropped file did not reach the page: $(cat "$TEST_HOME/drag")"
IFS=. read -r received time digest <<<"$(reported)"
echo "the page had the $size bytes in $time ms; the program's private memory: $before KiB, at most $peak KiB meanwhile"
((received == size)) || fail "the page received $received bytes, not $size"
[[ $digest == $(sha256sum "$TEST_HOME/grand.bin" | cut -c1-16) ]] || fail "the page received other bytes"
((peak - before < size / 1024)) || fail "the program grew by $((peak - before)) KiB while the page read a $((size / 1024)) KiB file"
kill -0 "$pid" || fail "the program ended"
