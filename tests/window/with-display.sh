#!/usr/bin/env bash
# Runs a command on a private X display with a window manager and a session bus, in fresh home and
# XDG folders, and removes them afterwards:  with-display.sh COMMAND [ARGS...]
# The command sees TEST_HOME (the fresh home folder) and DISPLAY.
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

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=
for _ in $(seq 100); do
  read -r -t 0.1 -u "$display_fd" display && break || true
done
[[ -n $display ]] || { echo "with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

dbus-run-session -- "$@"
