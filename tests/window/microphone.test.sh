# The microphone: a page of the local origin gets it, a page of another origin is refused. The capture
# device is a PulseAudio null source, started for this test.
source "$(dirname "$0")/lib.sh"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load='module-null-source source_name=test-microphone' \
  --load=module-native-protocol-unix >"$TEST_HOME/pulseaudio.log" 2>&1 &
wait_until 10 test -S "$XDG_RUNTIME_DIR/pulse/native" || fail "PulseAudio did not start: $(cat "$TEST_HOME/pulseaudio.log")"

# Another origin: the same page from an http server on the loopback address (a secure context), on a port
# of the system's choosing, which the server prints.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$FIXTURES" >"$TEST_HOME/http.log" 2>&1 &
served_port() { sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*/\1/p' "$TEST_HOME/http.log"; }
wait_until 10 eval '[[ -n $(served_port) ]]' || fail "the http server did not start: $(cat "$TEST_HOME/http.log")"
port=$(served_port)

out=$TEST_HOME/out
timeout 40 "$PROBE" "$FIXTURES" "main=microphone.html#http://127.0.0.1:$port" >"$out" || fail "the probe ended with $?: $(cat "$out")"
expect_line "$out" '^main report \{"local":"granted 1"\}$'
expect_line "$out" '^main report \{"other":"NotAllowedError"\}$'
