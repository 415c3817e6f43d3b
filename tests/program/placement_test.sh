#!/usr/bin/env bash
# Starts the real program on a scaled screen and with a larger desktop font,
# and checks from outside, in the X server's own pixels, that its window's
# frame opened wholly on the screen. Run it on a desktop:
# on_desktop.sh placement_test.sh PROGRAM.
set -euo pipefail
program=$1
caption='pk4v_vorquat vers:17 Nov 18-2240'
here=$(cd "$(dirname "$0")" && pwd)
read -r screen_w screen_h < <(xwininfo -root | awk '/^ +Width:/ {w=$2} /^ +Height:/ {h=$2} END {print w, h}')

on_screen() {
  [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$screen_w" ] && [ $(($2 + $4)) -le "$screen_h" ]
}
check() {
  local what=$1
  shift
  "$@" &
  local pid=$!
  local window
  window=$(timeout 60 xdotool search --sync --name "$caption" | head -n 1) ||
    { kill "$pid" 2>/dev/null; echo "placement_test: $what: the window did not appear" >&2; exit 1; }
  # The window manager frames the window, and the program then moves it
  # onto the screen as soon as it knows the frame: on a busy machine that
  # can come a few seconds after the window appears, and a window manager
  # starved of the processor was seen to take over 10 s. The frame counts
  # once it has stood still on the screen for half a second; one still off
  # it after 30 s is the program's fault.
  local extents= frame= last= still=0 i
  for i in $(seq 300); do
    extents=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
    if [ -n "$extents" ]; then
      read -r left right top bottom <<<"${extents//,/}"
      local info x y w h
      info=$(xwininfo -id "$window")
      x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
      y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
      w=$(awk '/^ +Width:/ {print $NF}' <<<"$info")
      h=$(awk '/^ +Height:/ {print $NF}' <<<"$info")
      frame="$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
      if [ "$frame" = "$last" ] && on_screen $frame; then
        still=$((still + 1))
        [ "$still" -lt 5 ] || break
      else
        still=0
      fi
      last=$frame
    fi
    sleep 0.1
  done
  wmctrl -c "$caption"
  wait "$pid" || true
  [ -n "$frame" ] || { echo "placement_test: $what: no frame in 10 s" >&2; exit 1; }
  [ "$still" -ge 5 ] || echo "placement_test: $what: the frame never stood still on the screen in 10 s" >&2
  read -r fx fy fw fh <<<"$frame"
  if ! on_screen "$fx" "$fy" "$fw" "$fh"; then
    echo "placement_test: $what: the frame, ${fw}x${fh} at $fx,$fy, runs off the ${screen_w}x${screen_h} screen" >&2
    exit 1
  fi
  echo "placement_test: $what: the frame, ${fw}x${fh} at $fx,$fy, is on the ${screen_w}x${screen_h} screen"
}

check "QT_SCALE_FACTOR=1.5" env QT_SCALE_FACTOR=1.5 "$program"
check "QT_SCALE_FACTOR=2" env QT_SCALE_FACTOR=2 "$program"
check "KDE's font at 1.5x" "$here/../window/desktop_font.sh" kde 1.5 "$program"
check "GNOME's font at 2x" "$here/../window/desktop_font.sh" gtk3 2 "$program"
