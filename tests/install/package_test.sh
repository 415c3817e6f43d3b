#!/usr/bin/env bash
# On a bare Debian root (nothing but the base system), installs the program's
# package with apt as a player would, then starts the installed program
# under Xvfb and waits for its window: package_test.sh PACKAGE.deb
set -euo pipefail
package=$1
caption='pk4v_vorquat vers:17 Nov 18-2240'
export DEBIAN_FRONTEND=noninteractive

apt-get update -q
apt-get install -y -q "$package"
command -v pk4v_vorquat >/dev/null || { echo "package_test: pk4v_vorquat is not on PATH" >&2; exit 1; }
[ -e /usr/share/applications/io.github.pk4v.vorquat.desktop ] ||
  { echo "package_test: the launcher entry is missing" >&2; exit 1; }

# Only to look at the window: a virtual X server and a way to find it.
apt-get install -y -q --no-install-recommends xvfb xauth xdotool
log=$(mktemp)
xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
  pk4v_vorquat & pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || window=
  [ -n "$window" ] || { kill "$pid"; echo "package_test: the installed program showed no window in 30 s" >&2; exit 1; }
  echo "package_test: the installed program shows its window ($(xdotool getwindowgeometry "$window" | tr -s "\n " " "))"
  kill "$pid"
' sh "$caption" 2>"$log" || { cat "$log" >&2; exit 1; }
