#!/usr/bin/env bash
# Runs a command on a private X display with a window manager and a session bus, in fresh home and
# XDG folders, and removes them afterwards:  with-display.sh COMMAND [ARGS...]
# The command sees TEST_HOME (the fresh home folder) and DISPLAY. WINDOW_MANAGER=none leaves the
# window manager out (bare windows on a black screen).
set -euo pipefail

work=$(mktemp -d /tmp/kelvo-window.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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

# Xvfb chooses a free display itself and writes its number (parallel tests never share one).
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
display=
for _ in $(seq 200); do
  # A whole line: the number is written once the server is listening.
  read -r display <"$work/display" && [[ $display =~ ^[0-9]+$ ]] && break
  display=
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[[ -n $display ]] && server_up "$xvfb" "$display" || { echo "with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

if [[ ${WINDOW_MANAGER:-openbox} != none ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
fi

dbus-run-session -- "$@"
