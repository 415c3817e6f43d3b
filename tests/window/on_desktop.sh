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

. "$(dirname "$0")/wait_for_event.sh"

# -noreset: by default an X server resets when its last client leaves, and
# drops whoever connects in that moment (the window manager, say, while a
# probe below disconnects). This desktop lives as long as the command.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
wait_for_event "$xvfb" test -s "$dir/display" || { echo "on_desktop: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

# An empty but valid configuration: openbox's defaults, and no window of its
# own on the desktop (given an empty file it opens a dialog about it, a window
# that sits under the pointer and can take the focus).
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$dir/rc.xml"
# openbox announces itself on the root window early in its start, before it
# handles any request; it runs its --startup command once it has taken over
# the screen, right before it starts handling them. A window that asked for
# the focus before that could wait for it for good.
openbox --config-file "$dir/rc.xml" --startup "touch $dir/wm-ready" >"$dir/wm.log" 2>&1 &
wm=$!
pids+=("$wm")
wm_runs() { [ -e "$dir/wm-ready" ] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for_event "$wm" wm_runs || { echo "on_desktop: openbox did not start" >&2; cat "$dir/wm.log" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
