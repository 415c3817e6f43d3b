#!/usr/bin/env bash
# Starts the real program, plays it with real keys to a state, closes its
# window the way the title bar's close box does, and checks that the program
# ends by itself with status 0 (under the sanitizer build, that also means no
# leak). Run it on a desktop: on_desktop.sh close_test.sh PROGRAM.
set -euo pipefail
program=$1
caption='pk4v_vorquat vers:17 Nov 18-2240'

for scenario in start prompt question; do
  "$program" &
  pid=$!
  if ! window=$(timeout 20 xdotool search --sync --name "$caption" | head -n 1); then
    echo "close_test: $scenario: the window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  case $scenario in
    start) ;;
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
