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
# A password on standard input creates the login keyring of this throw-away home unlocked, so
# nothing ever prompts (an empty password makes the daemon ask through a GUI prompter, which
# fails without a display). The keyring lives only for this run.
printf 'varnel-test-keyring' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" \
  gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null 2>&1 || true
for _ in $(seq 1 50); do
  if [ -f "$keyring_home/keyrings/login.keyring" ]; then break; fi
  sleep 0.1
done
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ]; then
      Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      # Wait until the server accepts connections.
      for _ in $(seq 1 100); do
        if [ -S "/tmp/.X11-unix/X$n" ]; then break; fi
        sleep 0.05
      done
      break
    fi
  done
fi
# Services that the session bus starts on demand (the desktop portal) need the display too.
dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR >/dev/null 2>&1 || true
status=0
"$@" || status=$?
if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
rm -rf "$keyring_home"
exit $status
