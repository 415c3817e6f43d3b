#!/usr/bin/env bash
# Starts the real program on X11 and checks that its window's class
# (WM_CLASS, instance and class) is what the launcher entry names as
# StartupWMClass: that is how docks and task bars on X11 match a window to
# its launcher, and so to its name and icon. Run it on a desktop:
# on_desktop.sh wm_class_test.sh PROGRAM DESKTOP_FILE.
set -euo pipefail
program=$1
desktop_file=$2
caption='pk4v_vorquat vers:17 Nov 18-2240'

expected=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$expected" ] || { echo "wm_class_test: $desktop_file has no StartupWMClass" >&2; exit 1; }

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=$(timeout 60 xdotool search --sync --name "$caption" | head -n 1) ||
  { echo "wm_class_test: the window did not appear" >&2; exit 1; }
wm_class=$(xprop -id "$window" -notype WM_CLASS | sed -n 's/^WM_CLASS = //p')
if [ "$wm_class" != "\"$expected\", \"$expected\"" ]; then
  echo "wm_class_test: the window's WM_CLASS is ${wm_class:-missing}, the launcher's StartupWMClass $expected" >&2
  exit 1
fi
echo "wm_class_test: WM_CLASS $wm_class matches StartupWMClass=$expected"
