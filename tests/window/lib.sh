# Helpers for window tests; sourced by each *.test.sh, which runs under with-display.sh.
# Environment: KELVO (the program), PROBE (the probe), FIXTURES (the probe's pages), CLIPBOARD_OWNER and
# DRAG_SOURCE (programs that offer a picture on the clipboard, a file to drag).
set -euo pipefail

# The program under test finds no update server: its host points at the loopback address, where nothing
# answers (offline-updates.sh), so no test reaches the network.
if [[ -n ${KELVO:-} && -n ${TEST_HOME:-} && $KELVO != "$TEST_HOME/.offline/kelvo-offline" ]]; then
  mkdir -p "$TEST_HOME/.offline"
  printf '#!/bin/sh\nexec %q %q "$@"\n' "$(dirname "${BASH_SOURCE[0]}")/offline-updates.sh" "$KELVO" >"$TEST_HOME/.offline/kelvo-offline"
  chmod +x "$TEST_HOME/.offline/kelvo-offline"
  KELVO=$TEST_HOME/.offline/kelvo-offline
fi

# Nothing a test starts outlives it. This is a test's one EXIT trap: it runs the commands given to `at_end`
# (each given the test's exit status), then ends every job the test left running in the background and waits
# for them. Tests set no trap of their own: a second one would replace this one.
end_commands=()
at_end() { end_commands+=("$1"); }
running_jobs() { jobs -pr; }
no_running_jobs() { [[ -z $(running_jobs) ]]; }
end_test() {
  local status=$? command
  for command in "${end_commands[@]}"; do "$command" "$status" || true; done
  no_running_jobs && return
  kill $(running_jobs) 2>/dev/null || true
  # The stand-in closes its database first; a job that ignores the request is killed.
  wait_until 20 no_running_jobs || kill -KILL $(running_jobs) 2>/dev/null || true
}
trap end_test EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -s ${TEST_HOME:-}/stderr ]]; then
    echo "--- the program's errors:" >&2
    cat "$TEST_HOME/stderr" >&2
  fi
  exit 1
}

# wait_until SECONDS COMMAND...: polls every 50 ms until COMMAND succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# expect_line FILE PATTERN: the file has a line matching the extended regular expression.
expect_line() {
  grep -Eq -- "$2" "$1" || { echo "--- $1:" >&2; cat "$1" >&2; fail "no line matching: $2"; }
}

# Window ids of visible windows whose title matches.
visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# start_tray: a system tray (trayer) at the screen's top right, for the program's status item.
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 >/dev/null 2>&1 &
  wait_until 10 xdotool search --name '^panel$' >/dev/null || fail "the tray did not start"
}

# program_window MIN_WIDTH MAX_WIDTH [TITLE]: a visible window of the program titled TITLE (an extended
# regular expression, "^Kelvo$" unless given) and as wide as asked. The status item a tray embeds, its menu,
# the call panel and tooltips are all titled Kelvo: their widths tell them apart.
program_window() { visible_windows "${3:-^Kelvo\$}" | as_wide "$1" "$2"; }
# as_wide MIN_WIDTH MAX_WIDTH: the first of the windows read on standard input as wide as asked.
as_wide() {
  local window
  while read -r window; do
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || echo WIDTH=0)"
    if ((WIDTH >= $1 && WIDTH <= $2)); then
      echo "$window"
      return 0
    fi
  done
  return 1
}
status_item() { program_window 1 48; }
status_menu() { program_window 100 400; }
# The principal window is titled "Kelvo", then "Kelvo — <instance>" once its page has loaded.
principal() { program_window 1000 4000 '^Kelvo( — .+)?$'; }
# shown WINDOW / hidden WINDOW: the program's window is on screen, or not.
shown() { visible_windows '^Kelvo( — .+)?$' | grep -qx "$1"; }
hidden() { ! shown "$1"; }

# The program's configuration folder in this test's home (instance files, call mode).
config=$XDG_CONFIG_HOME/com.tessaran.kelvo

# page ARGS...: page.py, which reads and works the program's windows through the accessibility tree. A test
# that uses it unsets NO_AT_BRIDGE before it starts the program, which then loads the accessibility bridge.
page() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/page.py" "$@"; }

# What the accessibility bridge itself prints in the program, and only because a test reads the program
# through it: while page.py is connected, the bridge listens to the program's widgets, and when the program
# destroys some (the menu bars it rebuilds once a page reports its instance, the call panel it builds at
# sign-in and drops at sign-out, a file chooser that closes), the bridge asks their accessible objects for
# states they no longer have (the first line), then lets go of the states it never got (the second). GLib
# writes a blank line before each.
BRIDGE_LINES=(
  "Atk-CRITICAL \\*\\*: [0-9:.]+: atk_state_set_contains_state: assertion 'ATK_IS_STATE_SET \\(set\\)' failed"
  "GLib-GObject-CRITICAL \\*\\*: [0-9:.]+: g_object_unref: assertion 'G_IS_OBJECT \\(object\\)' failed"
)
# program_lines LINE...: a pattern for these GLib lines of the program (or the shell probe), and blank lines.
program_lines() {
  local IFS='|'
  echo "^\\((Kelvo|shell_probe):[0-9]+\\): ($*)\$|^\$"
}

# expect_quiet_stderr [PATTERN]: the program wrote nothing on standard error but, at most, the update check's
# one "updater: " line (no update server is reachable from a test), the accessibility bridge's lines where
# the test turned it on, and lines matching PATTERN (an extended regular expression) when given.
expect_quiet_stderr() {
  local other allowed=${1:-${STDERR_ALLOWED:-^\$^}}
  [[ -n ${NO_AT_BRIDGE:-} ]] || allowed+="|$(program_lines "${BRIDGE_LINES[@]}")"
  other=$(grep -v '^updater: ' "$TEST_HOME/stderr" | grep -Ev -- "$allowed" || true)
  [[ -z $other ]] || fail "unexpected output on stderr: $other"
  (($(grep -c '^updater: ' "$TEST_HOME/stderr") <= 1)) || fail "more than one updater line: $(cat "$TEST_HOME/stderr")"
}

# make_test_authority FOLDER: a throwaway authority that signs FOLDER/server.pem (key server.key) for
# 127.0.0.1, and FOLDER/authorities.crt, the system's authorities with it, for a program to trust alone.
# The authority's key is deleted once it has signed: nothing else can be signed with it.
make_test_authority() {
  local tls=$1
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=Kelvo window test authority' \
    -keyout "$tls/authority.key" -out "$tls/authority.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/authority.pem" -CAkey "$tls/authority.key" -CAcreateserial \
    -days 1 -extfile <(printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n') \
    -out "$tls/server.pem" 2>/dev/null
  rm -f "$tls/authority.key"
  cat /etc/ssl/certs/ca-certificates.crt "$tls/authority.pem" >"$tls/authorities.crt"
}

# start_in_background COMMAND...: starts COMMAND with its errors in $TEST_HOME/stderr and sets `pid`; it ends
# with the test, as every background job does.
start_in_background() {
  "$@" 2>"$TEST_HOME/stderr" &
  pid=$!
}

# default_browser PROGRAM SCHEME...: the desktop of this test's home opens addresses of these URL schemes
# (https, mailto...) with PROGRAM, given the address.
default_browser() {
  local program=$1 scheme
  shift
  mkdir -p "$XDG_DATA_HOME/applications"
  printf '[Desktop Entry]\nType=Application\nName=Browser\nExec=%s %%u\nMimeType=%s\n' "$program" \
    "$(printf 'x-scheme-handler/%s;' "$@")" >"$XDG_DATA_HOME/applications/test-browser.desktop"
  {
    echo '[Default Applications]'
    for scheme; do echo "x-scheme-handler/$scheme=test-browser.desktop"; done
  } >"$XDG_CONFIG_HOME/mimeapps.list"
}

# recording_browser SCHEME...: the default browser for these schemes is a stand-in that appends "opened
# <address>" to $browsed, then runs the shell text read from standard input (the address in $1), its output
# appended there too.
recording_browser() {
  { printf '#!/bin/bash\nexec >>%q 2>&1\necho "opened $1"\n' "$browsed"; cat; } >"$TEST_HOME/browser"
  chmod +x "$TEST_HOME/browser"
  default_browser "$TEST_HOME/browser" "$@"
}

# drag_file FILE X Y: another program's window offers FILE (drag_source); it is dragged from there to that
# point of the screen and dropped. How the drag ended, as the source saw it, is in $TEST_HOME/drag.
drag_file() {
  local source source_window step
  "$DRAG_SOURCE" "$1" >"$TEST_HOME/drag" &
  source=$!
  wait_until 10 visible_windows '^drag source$' >/dev/null || fail "no drag source"
  source_window=$(visible_windows '^drag source$')
  xdotool mousemove --window "$source_window" 100 100 mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((100 + ($2 - 100) * step / 8)) $((100 + ($3 - 100) * step / 8))
    sleep 0.1
  done
  # The engine hands the page one drag-over at a time, each after the page answered the last: on a loaded
  # machine the page hears the pointer's last place only after it stops, so it moves by a pixel and back.
  local nudge
  for nudge in 1 -1; do
    sleep 0.5
    xdotool mousemove_relative -- "$nudge" 0
  done
  sleep 0.5
  xdotool mouseup 1
  wait_until 10 test -s "$TEST_HOME/drag" || fail "the drag of $1 did not end"
  kill "$source" 2>/dev/null || true
}

# The test's own services on the session bus: a StatusNotifierWatcher and the desktop portal's global
# shortcuts. Each script also answers the test's questions (its usage says which).
fake_watcher() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fake_watcher.py" "$@"; }
fake_portal() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fake_portal.py" "$@"; }
# serve FAKE: starts that service, its lines in $TEST_HOME/FAKE, and waits until it is ready.
serve() {
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/$1.py" serve >"$TEST_HOME/$1" &
  wait_until 10 grep -qx ready "$TEST_HOME/$1" || fail "$1 did not start: $(cat "$TEST_HOME/$1")"
}
