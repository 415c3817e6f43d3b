#!/usr/bin/env bash
# Starts the real program on a Wayland compositor and checks that the
# compositor knows it by its desktop file name (its Wayland app id), which is
# how a desktop finds its launcher entry and icon. X11 has no such property
# in Qt 6.4. Run it on the compositor: on_wayland.sh desktop_file_test.sh PROGRAM.
set -euo pipefail
"$1" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  if swaymsg -t get_tree | grep -q '"app_id": "io.github.pk4v.vorquat"'; then
    echo "desktop_file_test: the window's app id is io.github.pk4v.vorquat"
    exit 0
  fi
  sleep 0.1
done
echo "desktop_file_test: no window with the app id io.github.pk4v.vorquat; the compositor has:" >&2
swaymsg -t get_tree | grep '"app_id"' >&2 || true
exit 1
