#!/usr/bin/env bash
# Runs a program with the update server's host pointing at the loopback address, where nothing answers:
# the update check of a program under test fails at once (one "updater:" line) and never leaves the
# machine. Needs a private mount namespace (root); without one the program runs as it is.
#   offline-updates.sh PROGRAM [ARGS...]
set -euo pipefail
update_host=$(sed -n 's|.*UPDATE_ENDPOINT = "https://\([^/"]*\)/.*|\1|p' "$(dirname "$0")/../../configuration/app_configuration.cpp")
[[ -n $update_host ]] || { echo "offline-updates.sh: no update host found" >&2; exit 1; }
if ! unshare --mount true 2>/dev/null; then exec "$@"; fi
hosts=$(mktemp)
{ cat /etc/hosts; echo "127.0.0.1 $update_host"; echo "::1 $update_host"; } >"$hosts"
exec unshare --mount --propagation private -- bash -c 'mount --bind "$1" /etc/hosts && rm -f "$1" && shift && exec "$@"' _ "$hosts" "$@"
