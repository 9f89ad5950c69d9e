#!/usr/bin/env bash
# Runs a command on a private X display with a window manager and a session bus, in fresh home and
# XDG folders, and removes them afterwards:  with-display.sh COMMAND [ARGS...]
# The command sees TEST_HOME (the fresh home folder) and DISPLAY. WINDOW_MANAGER=none leaves the
# window manager out (bare windows on a black screen).
set -euo pipefail

work=$(mktemp -d /tmp/kelvo-window.XXXXXX)
pids=()
stop_display() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
cleanup() {
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

# Processes that carry this test's home folder in their environment: all the test started, whatever started
# them (the bus starts the accessibility services). Read only once TEST_HOME is no longer exported.
left_running() { grep -lsxz "TEST_HOME=$work/home" /proc/[0-9]*/environ | cut -d/ -f3; }
none_left() { [[ -z $(left_running) ]]; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime TEST_HOME=$work/home
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export GDK_BACKEND=x11 NO_AT_BRIDGE=1

# server_up PID DISPLAY: waits until the X server answers; false when it exits first.
server_up() {
  for _ in $(seq 200); do
    xdpyinfo -display ":$2" >/dev/null 2>&1 && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Parallel tests each take a free display, starting at a random number so that a display just left by
# another test is not reused at once. An Xvfb that finds its display taken exits; the display is ours only
# when its lock file names our server.
ours() { [[ $(tr -d ' \n' <"/tmp/.X$2-lock" 2>/dev/null) == "$1" ]]; }
display=
for candidate in $(seq $((100 + RANDOM % 800)) 999); do
  [[ -e /tmp/.X$candidate-lock ]] && continue
  Xvfb ":$candidate" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  if server_up "$xvfb" "$candidate" && ours "$xvfb" "$candidate"; then
    pids+=("$xvfb")
    display=$candidate
    break
  fi
  kill "$xvfb" 2>/dev/null || true
done
[[ -n $display ]] || { echo "with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

if [[ ${WINDOW_MANAGER:-openbox} != none ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
fi

status=0
dbus-run-session -- "$@" || status=$?
stop_display

# Nothing may outlive the test: what is left after a few seconds is named, ended, and fails the test.
export -n TEST_HOME
for _ in $(seq 100); do none_left && break; sleep 0.1; done
if ! none_left; then
  echo "with-display: the test left these running:" >&2
  ps -o pid=,args= -p "$(left_running | paste -sd,)" >&2 || true
  kill -KILL $(left_running) 2>/dev/null || true
  ((status != 0 && status != 77)) || status=1
fi
exit "$status"
