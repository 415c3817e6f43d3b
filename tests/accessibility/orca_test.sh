#!/usr/bin/env bash
# Plays the real program by keyboard with a real screen reader, Orca, and
# checks what Orca said: orca_test.sh PROGRAM.
#
# Orca's --replace, and its refusal to start beside another copy, act on
# every process named orca of the same user on the whole machine, so the
# test runs in a PID namespace of its own, where it can neither see nor stop
# a screen reader that the person running the tests is using. Everything
# else is private too: a home, a runtime folder, the desktop (Xvfb and
# openbox), the session bus with its accessibility bus, and speech that
# speech-dispatcher renders with espeak-ng into ALSA's null device.
#
# The desktop needs a /tmp and a network namespace of its own as well. Xvfb
# picks its display by the lock files in /tmp, takes another test's lock for
# stale (the process named in it is in another PID namespace, so to this one
# it does not exist) and deletes it, with that display's socket in
# /tmp/.X11-unix; only the abstract socket, shared by the whole network
# namespace, then keeps it off the display in use. With both private, no
# other test can reach this one's X server, nor the accessibility bus whose
# address at-spi publishes on the X server's root window. When the test ends,
# or is killed, everything in the namespace ends with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${VORQUAT_ORCA_CONFINED:-}" != 1 ]; then
  for tool in orca speech-dispatcher espeak-ng unshare; do
    command -v "$tool" >/dev/null || { echo "orca_test: $tool is missing (script/bootstrap installs it)" >&2; exit 1; }
  done
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
  # The namespace ends, with Orca and speech-dispatcher in it, when this does.
  exec env VORQUAT_ORCA_CONFINED=1 unshare "${as_root[@]}" --pid --kill-child --mount-proc --net "$0" "$@"
fi

# The log, if asked for, is written outside the private /tmp.
[ -z "${VORQUAT_ORCA_KEEP_LOG:-}" ] || exec 9>"$VORQUAT_ORCA_KEEP_LOG"
mount -t tmpfs -o mode=1777 vorquat-tmp /tmp

home=$(mktemp -d)
trap '[ -z "${VORQUAT_ORCA_KEEP_LOG:-}" ] || cat "$home/orca.log" >&9; rm -rf "$home"' EXIT
export HOME=$home
export XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/.config
export XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$home/orca-settings"
echo 'pcm.!default { type null }' >"$home/.asoundrc"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AudioOutputMethod "alsa"
DefaultModule espeak-ng
CONF

"$here/../window/on_desktop.sh" dbus-run-session -- \
  "$here/orca_test.py" "$1" "$home/orca-settings" "$home/orca.log" "$here/../blocks.h"
