#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (a real Secret
# Service) and, when there is no display, a private Xvfb server.
set -euo pipefail
if [ -z "${VARNEL_SESSION_READY:-}" ]; then
  export VARNEL_SESSION_READY=1
  exec dbus-run-session -- bash "$0" "$@"
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/varnel-runtime.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
keyring_home="$(mktemp -d /tmp/varnel-keyring.XXXXXX)"
export HOME_FOR_KEYRING="$keyring_home"
# An empty password unlocks a new login keyring at once.
eval "$(printf '' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
eval "$(HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ]; then
      Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    fi
  done
  sleep 0.5
fi
status=0
"$@" || status=$?
if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
exit $status
