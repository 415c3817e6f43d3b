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
#
# An X server compiles its keymap into a file named after its display number,
# in a folder the whole machine shares (/var/lib/xkb for root). X servers in
# other network namespaces (containers, sandboxes, another CI lane) pick their
# numbers apart from ours: two of the same number write and remove the same
# file at once, and one of them dies at its start ("XKB: Failed to compile
# keymap"). Where it may, the server runs with a mount namespace and a keymap
# folder of its own; elsewhere (no unshare, no right to mount) as before.
server=(Xvfb)
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && unshare --mount true 2>/dev/null; then
  server=(unshare --mount --propagation private sh -c
        'mount -t tmpfs -o mode=755 tmpfs /var/lib/xkb 2>/dev/null; exec "$@"' sh Xvfb)
fi
"${server[@]}" -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
pids+=("$xvfb")
wait_for_event "$xvfb" test -s "$dir/display" || { echo "on_desktop: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

# An empty but valid configuration: openbox's defaults, and no window of its
# own on the desktop (given an empty file it opens a dialog about it, a window
# that sits under the pointer and can take the focus).
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$dir/rc.xml"
if [ -n "${ON_DESKTOP_LATE_WM:-}" ]; then
  # No window manager yet: the command starts it, late, as VORQUAT_LATE_WM says.
  export VORQUAT_LATE_WM="openbox --config-file $dir/rc.xml"
  QT_QPA_PLATFORM=xcb "$@"
  exit
fi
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
