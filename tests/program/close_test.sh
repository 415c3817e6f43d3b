#!/usr/bin/env bash
# Starts the real program, checks where it opened and its icon, plays it
# with real keys to a state, closes its window the way the title bar's close
# box does, and checks that the program ends by itself with status 0 (under
# the sanitizer build, that also means no leak). Run it on a desktop:
# on_desktop.sh close_test.sh PROGRAM.
set -euo pipefail
program=$1
caption='pk4v_vorquat vers:17 Nov 18-2240'

fail() {
  echo "close_test: $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

for scenario in start prompt question; do
  "$program" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --name "$caption" | head -n 1) ||
    fail "$scenario: the window did not appear"
  case $scenario in
    start)
      # Where the window opens, and with which icon: the outer frame at 362, 29
      # (the client area sits inside the frame's extents), and the program's
      # own 256-pixel icon rather than none.
      # The window can be found before the window manager has framed it.
      extents=
      for _ in $(seq 200); do
        extents=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
        [ -n "$extents" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its window was framed"
        sleep 0.1
      done
      [ -n "$extents" ] || fail "the window manager framed no window in 20 s"
      read -r left _ top _ <<<"${extents//,/}"
      x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
      y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}')
      [ "$((x - left)),$((y - top))" = "362,29" ] ||
        fail "the window's frame opened at $((x - left)),$((y - top)), not 362,29"
      xprop -id "$window" -notype 32c _NET_WM_ICON | grep -q '= 256, 256,' ||
        fail "the window does not carry the program's icon"
      ;;
    prompt) sleep 3 ;;
    question)
      sleep 3
      xdotool windowactivate --sync "$window" type --delay 50 w
      xdotool key Return
      sleep 1.5
      ;;
  esac
  wmctrl -c "$caption"
  status=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "close_test: $scenario: still running 10 s after its window was closed" >&2
    kill -9 "$pid"
    exit 1
  fi
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "close_test: $scenario: ended with status $status" >&2
    exit 1
  fi
  echo "close_test: $scenario: closed, status 0"
done
