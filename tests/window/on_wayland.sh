#!/usr/bin/env bash
# Runs a command as a native Wayland client of a real compositor (sway, on its
# headless backend), where the compositor, not the program, places windows and
# hands out the keyboard focus.
set -euo pipefail

for tool in sway swaymsg wtype; do
  command -v "$tool" >/dev/null || { echo "on_wayland: $tool is missing (script/bootstrap installs it)" >&2; exit 1; }
done

dir=$(mktemp -d)
chmod 755 "$dir"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# sway refuses to run as root; there it runs as an unprivileged user, on a
# runtime folder of that user's, and the clients find its socket by path.
mkdir -m 700 "$dir/compositor" "$dir/client"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$dir/compositor"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# Every window floats, at its own size, as on a desktop.
cat >"$dir/sway.conf" <<'EOF'
output HEADLESS-1 resolution 1280x1024
xwayland disable
for_window [app_id=".*"] floating enable
EOF
chmod 644 "$dir/sway.conf"

. "$(dirname "$0")/wait_for_event.sh"

"${as_user[@]}" env -i PATH="$PATH" HOME="$dir/compositor" XDG_RUNTIME_DIR="$dir/compositor" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
compositor=$!
pids+=("$compositor")
socket_of() { find "$dir/compositor" -maxdepth 1 -type s -name "$1" -print -quit; }
has_socket() { [ -n "$(socket_of 'wayland-*')" ]; }
wait_for_event "$compositor" has_socket || { echo "on_wayland: sway did not start" >&2; cat "$dir/sway.log" >&2; exit 1; }
WAYLAND_DISPLAY=$(socket_of 'wayland-*')
SWAYSOCK=$(socket_of 'sway-ipc.*')
export WAYLAND_DISPLAY SWAYSOCK
unset DISPLAY

# The headless seat has no keyboard of its own, and without one no window
# ever gets the keyboard focus: a virtual keyboard that stays for the run.
wtype -s 2000000000 >"$dir/keyboard.log" 2>&1 &
keyboard=$!
pids+=("$keyboard")
has_keyboard() { swaymsg -t get_seats 2>/dev/null | grep -q '"type": "keyboard"'; }
wait_for_event "$keyboard" has_keyboard || { echo "on_wayland: the virtual keyboard did not appear" >&2; cat "$dir/keyboard.log" "$dir/sway.log" >&2; exit 1; }

export XDG_RUNTIME_DIR="$dir/client"
QT_QPA_PLATFORM=wayland "$@"
