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
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${VORQUAT_ORCA_CONFINED:-}" != 1 ]; then
  for tool in orca speech-dispatcher espeak-ng unshare; do
    command -v "$tool" >/dev/null || { echo "orca_test: $tool is missing (script/bootstrap installs it)" >&2; exit 1; }
  done
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
  # The namespace ends, with Orca and speech-dispatcher in it, when this does.
  exec env VORQUAT_ORCA_CONFINED=1 unshare "${as_root[@]}" --pid --fork --mount-proc "$0" "$@"
fi

home=$(mktemp -d)
trap '[ -n "${VORQUAT_ORCA_KEEP_LOG:-}" ] && cp "$home/orca.log" "$VORQUAT_ORCA_KEEP_LOG"; rm -rf "$home"' EXIT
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
