# Self-update of the real program (the shell probe) from a loopback HTTPS server: a release whose package
# is signed with the updater's key, under the trusted comment "kelvo <version>" of the version announced,
# replaces a copy of the program and is what the restart runs, which does not check again within the hour;
# an answer 500, a package signed with another key or signed as another version, or no release (204) leave
# the copy byte for byte as it was.
# The server's certificate comes from a throwaway authority that only the program trusts, in a private
# mount namespace (as in the sign-in test).
source "$(dirname "$0")/lib.sh"
unshare --mount true 2>/dev/null || { echo "SKIP: no private mount namespace here" >&2; exit 77; }

tls=$TEST_HOME/tls
site=$TEST_HOME/site
mkdir -p "$site" "$TEST_HOME/bin"
make_test_authority "$tls"

# The updater's key and another one, thrown away with the test's home.
minisign -G -W -p "$tls/updater.pub" -s "$tls/updater.key" >/dev/null
minisign -G -W -p "$tls/other.pub" -s "$tls/other.key" >/dev/null

# The new "program": it leaves a mark when it runs.
printf '#!/bin/sh\necho "$0" >"%s/restarted"\nexec sleep 60\n' "$TEST_HOME" >"$site/kelvo"
minisign -S -s "$tls/updater.key" -m "$site/kelvo" -x "$tls/good.minisig" -t "kelvo 2.0.0" >/dev/null
minisign -S -s "$tls/other.key" -m "$site/kelvo" -x "$tls/other.minisig" -t "kelvo 2.0.0" >/dev/null
# An older build announced as 2.0.0: its signature vouches for its own version.
minisign -S -s "$tls/updater.key" -m "$site/kelvo" -x "$tls/older.minisig" -t "kelvo 1.0.0 linux-x86_64" >/dev/null

# latest.json answers the status in latest.json.status, and 204 after its first answer when latest.json.once
# exists; other files are served as they are.
python3 - "$site" "$tls/server.pem" "$tls/server.key" >"$TEST_HOME/server.port" 2>"$TEST_HOME/server.log" <<'PY' &
import http.server, os, ssl, sys
site, cert, key = sys.argv[1:]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(site, 'requests'), 'a') as requests:
            requests.write(self.path + '\n')
        path = os.path.join(site, self.path.lstrip('/'))
        status = int(open(path + '.status').read()) if os.path.exists(path + '.status') else 200
        body = open(path, 'rb').read() if status == 200 else b''
        if os.path.exists(path + '.once'):
            open(path + '.status', 'w').write('204')
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, flush=True)
server.serve_forever()
PY
wait_until 20 test -s "$TEST_HOME/server.port" || fail "the update server did not start: $(cat "$TEST_HOME/server.log")"
origin=https://127.0.0.1:$(cat "$TEST_HOME/server.port")

export KELVO_PROBE_FIXTURES=$FIXTURES/menu  # not an argument: a restart passes none
export KELVO_PROBE_UPDATE_ENDPOINT=$origin/latest.json
export KELVO_PROBE_UPDATE_PUBKEY=$(base64 -w0 "$tls/updater.pub")
program=$TEST_HOME/bin/kelvo
release() {  # STATUS [SIGNATURE]
  echo "$1" >"$site/latest.json.status"
  printf '{"version":"2.0.0","platforms":{"linux-x86_64":{"url":"%s/kelvo","signature":"%s"}}}' \
    "$origin" "$(base64 -w0 "${2:-$tls/good.minisig}")" >"$site/latest.json"
}
# Runs a fresh copy of the program, which checks at once: no check is on record.
run_copy() {
  cp "$SHELL_PROBE" "$program"
  rm -f "$TEST_HOME/restarted" "$config/last-update-check"
  start_in_background unshare --mount --propagation private -- \
    bash -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && exec "$2"' _ "$tls/authorities.crt" "$program"
  wait_until 20 program_window 1000 2000 >/dev/null || fail "no window"
}
stop_copy() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

release 500
run_copy
wait_until 20 grep -q '^updater: ' "$TEST_HOME/stderr" || fail "no updater line for a 500"
expect_line "$TEST_HOME/stderr" "^updater: $origin/latest.json answered with status 500\$"
cmp -s "$SHELL_PROBE" "$program" || fail "a 500 changed the program"
# The request ran in a child: the program itself never loads libcurl or a TLS library.
! grep -E 'libcurl|libssl|libcrypto\.|libgnutls' "/proc/$pid/maps" || fail "the program maps the request's libraries"
stop_copy

# refused SIGNATURE LINE WHAT: the release's package, signed so, is refused with that updater line; the
# program stays as it was, with no download left beside it.
refused() {
  release 200 "$1"
  run_copy
  wait_until 20 grep -q '^updater: ' "$TEST_HOME/stderr" || fail "no updater line for $3"
  expect_line "$TEST_HOME/stderr" "$2"
  sleep 1
  cmp -s "$SHELL_PROBE" "$program" || fail "$3 replaced the program"
  [[ $(ls -A "$TEST_HOME/bin") == kelvo ]] || fail "the download was left beside the program: $(ls -A "$TEST_HOME/bin")"
  stop_copy
}
refused "$tls/other.minisig" '^updater: the package is signed with another key$' "a package of another key"
refused "$tls/older.minisig" '^updater: the package is signed as version 1.0.0, not the announced 2.0.0$' \
  "a package signed as another version"

release 204
run_copy
sleep 3
[[ ! -s $TEST_HOME/stderr ]] || fail "no release printed: $(cat "$TEST_HOME/stderr")"
cmp -s "$SHELL_PROBE" "$program" || fail "no release changed the program"
stop_copy

release 200
run_copy
# The banner shows for four seconds, then the restart runs the file now at the program's place.
wait_until 20 test -s "$TEST_HOME/restarted" || fail "the program did not restart into the update: $(cat "$TEST_HOME/stderr")"
cmp -s "$site/kelvo" "$program" || fail "the package did not replace the program"
[[ $(cat "$TEST_HOME/restarted") == "$program" ]] || fail "the restart ran $(cat "$TEST_HOME/restarted")"
[[ ! -s $TEST_HOME/stderr ]] || fail "the update printed: $(cat "$TEST_HOME/stderr")"
stop_copy

# A real program as the package (the probe with one more byte): after the restart it runs again, with its
# window, as the one instance of the application; the server has no release for it any more.
cp "$SHELL_PROBE" "$site/kelvo"
echo >>"$site/kelvo"
minisign -S -s "$tls/updater.key" -m "$site/kelvo" -x "$tls/good.minisig" -t "kelvo 2.0.0" >/dev/null
release 200
touch "$site/latest.json.once"
rm -f "$site/requests"
run_copy
# Replaced, then restarted: the process runs the new file (not the deleted old one) and shows its window.
wait_until 20 cmp -s "$site/kelvo" "$program" || fail "the package did not replace the program: $(cat "$TEST_HOME/stderr")"
runs_new_file() { [[ $(readlink "/proc/$pid/exe") == "$program" ]]; }
wait_until 30 runs_new_file || fail "the program did not restart into the update: $(readlink "/proc/$pid/exe")"
wait_until 20 program_window 1000 2000 >/dev/null || fail "no window after the restart"
sleep 2
kill -0 "$pid" || fail "the restarted program ended: $(cat "$TEST_HOME/stderr")"
# The check before the restart counts for the restarted program too.
[[ $(grep -c '^/latest.json$' "$site/requests") == 1 ]] || fail "the restarted program checked again: $(cat "$site/requests")"
expect_quiet_stderr
stop_copy
