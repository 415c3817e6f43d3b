#!/usr/bin/env bash
# Plays the real program by keyboard with a real screen reader, Orca, and
# checks what Orca said: orca_test.sh PROGRAM PATHS_JSON [LOGS], the second
# printing the blocks and routes expected (tests/paths_json.cpp).
# Each run keeps its logs in a folder of its own under LOGS (or
# $VORQUAT_ORCA_LOGS), named by its time and process id: each start of
# Orca's debug log and errors (orca-N.log, orca-N.log.stderr) and
# speech-dispatcher's (speech-dispatcher/), written as they come, so that a
# run that fails, or is killed when its time is up, leaves them to read. The
# newest 20 runs are kept. Without LOGS they stay in the namespace's memory.
#
# Orca's --replace, and its refusal to start beside another copy, act on
# every process named orca of the same user on the whole machine, so the
# test runs in a PID namespace of its own, where it can neither see nor stop
# a screen reader that the person running the tests is using. Everything
# else is private too: a home, a runtime folder, the desktop (Xvfb and
# openbox), the session bus with its accessibility bus, and speech that
# speech-dispatcher renders with espeak-ng into ALSA's null device.
#
# The desktop needs a network namespace and X socket folder of its own as
# well. An X server listens on an abstract socket, shared by the whole
# network namespace, and on a socket file in /tmp/.X11-unix, which it
# replaces if one of its number is there. With both private, no other test
# or desktop can reach this one's X server, nor the accessibility bus whose
# address at-spi publishes on its root window, and this one can take no
# socket of theirs. The rest of /tmp stays as it is: the program and the
# tests may live there. When the test ends, or is killed, everything in the
# namespace ends with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${VORQUAT_ORCA_CONFINED:-}" != 1 ]; then
  for tool in orca speech-dispatcher espeak-ng unshare; do
    command -v "$tool" >/dev/null || { echo "orca_test: $tool is missing (script/bootstrap installs it)" >&2; exit 1; }
  done
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
  logs=${VORQUAT_ORCA_LOGS:-${3:-}}
  if [ -n "$logs" ]; then
    mkdir -p "$logs"
    # Named by the run, from outside the namespace, where its pid is its own.
    VORQUAT_ORCA_RUN_DIR=$logs/$(date +%Y%m%d-%H%M%S)-$$
    mkdir "$VORQUAT_ORCA_RUN_DIR"
    export VORQUAT_ORCA_RUN_DIR
    find "$logs" -mindepth 1 -maxdepth 1 -type d -printf '%T@ %p\n' | sort -rn | tail -n +21 |
      cut -d' ' -f2- | xargs -r rm -rf --
    echo "orca_test: this run's logs are in $VORQUAT_ORCA_RUN_DIR"
  fi
  # The namespace ends, with Orca and speech-dispatcher in it, when this does.
  exec env VORQUAT_ORCA_CONFINED=1 unshare "${as_root[@]}" --pid --kill-child --mount-proc --net "$0" "$@"
fi

[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
mount -t tmpfs -o mode=1777 vorquat-x11 /tmp/.X11-unix

# Everything else the test writes is in memory of the namespace's own: a
# test that is killed leaves at most an empty folder behind.
home=$(mktemp -d)
mount -t tmpfs -o mode=700 vorquat-home "$home"
trap 'umount -l "$home"; rmdir "$home"' EXIT
run_dir=${VORQUAT_ORCA_RUN_DIR:-$home/logs}
mkdir -p "$run_dir"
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
  "$here/orca_test.py" "$1" "$home/orca-settings" "$run_dir" "$2"
