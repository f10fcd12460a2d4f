#!/usr/bin/env bash
# Start-up benchmark: the application started from a signed-in user's saved copies, beside an
# empty Qt window, under Xvfb. Runs in a network namespace of its own (the stand-in takes the
# build's port 8787 there without meeting another one) with a private D-Bus session and keyring.
#   bench/startup.sh [starts [other quenmoor binary...]]
# (11 starts by default; QM_BUILD_DIR picks the build folder; another binary, such as an earlier
# build's, is measured after this build's in the same run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
if [ -z "${QM_IN_BENCH_SESSION:-}" ]; then
  export QM_IN_BENCH_SESSION=1
  exec unshare -n -- bash -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"' "$0" "$@"
fi

starts=${1:-11}
shift || true
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
unset QT_QPA_PLATFORM
exec "$build/bench/bench_startup" "$build/bin/quenmoor" "$build/bench/startup_empty_window" "$starts" "$@"
