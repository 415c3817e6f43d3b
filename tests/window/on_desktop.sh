#!/usr/bin/env bash
# Runs a command on a real X server (Xvfb) under a window manager (openbox),
# where activation and focus go through the window manager as on a desktop.
set -euo pipefail

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "on_desktop: $tool is missing (script/bootstrap installs it)" >&2; exit 1; }
done

dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# Each wait below is for an event, and ends as soon as it comes or its
# process has died; the 60 s are only an outer bound for a stuck machine.
bound=1200  # 50 ms steps

# -noreset: by default an X server resets when its last client leaves, and
# drops whoever connects in that moment (the window manager, say, while a
# probe below disconnects). This desktop lives as long as the command.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq "$bound"); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "on_desktop: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

# An empty but valid configuration: openbox's defaults, and no window of its
# own on the desktop (given an empty file it opens a dialog about it, a window
# that sits under the pointer and can take the focus).
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$dir/rc.xml"
openbox --config-file "$dir/rc.xml" >"$dir/wm.log" 2>&1 &
wm=$!
pids+=("$wm")
ready=
for _ in $(seq "$bound"); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then ready=1; break; fi
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.05
done
[ -n "$ready" ] || { echo "on_desktop: openbox did not start" >&2; cat "$dir/wm.log" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
