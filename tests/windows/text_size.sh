#!/usr/bin/env bash
# Runs a Windows program of the build under Wine on a desktop of its own
# whose screen has DPI dots per inch and whose text is PERCENT of Windows'
# usual size (Settings, Accessibility, Text size), for ctest:
#
#   text_size.sh DPI PERCENT PROGRAM.exe [ARGUMENTS...]
#
# Each setting needs a prefix of its own (Wine reads both when it starts), so
# this one makes a fresh prefix, starts its server and its 1280x1024 virtual
# desktop, runs the program there through wine.sh and ends them again. Run it
# on an X desktop (on_desktop.sh), with WINEPATH finding Qt's DLLs.
set -euo pipefail
dpi=$1 percent=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
export WINEPREFIX=$dir/prefix WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
cleanup() {
  wineserver --kill 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

"$here/prefix.sh" "$WINEPREFIX" desktop
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
if [ "$percent" != 100 ]; then
  # Windows keeps the setting here and makes the system's fonts that much
  # larger, the message font among them, which Qt takes for the program's
  # font. Wine keeps the setting but does not apply it, so the message font
  # is written as Windows reports it: Tahoma at PERCENT of its 8.25 points
  # (11 pixels at 96 dpi, as Wine stores it), a LOGFONTW.
  wine reg add 'HKCU\Software\Microsoft\Accessibility' /v TextScaleFactor /t REG_DWORD \
    /d "$percent" /f >/dev/null 2>&1
  height=$(((11 * percent + 50) / 100))
  le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
  face=$(printf 'Tahoma' | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
  logfont=$(le32 $((-height)))$(le32 0)$(le32 0)$(le32 0)$(le32 400)0000000100000000$face
  while [ ${#logfont} -lt 184 ]; do logfont+=00; done
  wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY \
    /d "$logfont" /f >/dev/null 2>&1
fi
wineserver --wait

# Wine's server, services and desktop started here, away from ctest's pipes:
# started by the program, they would hold its output open after it has
# ended. (The suite's own desktop may be showing already on the same X
# display; the program waits for its prefix's desktop as Wine's programs do,
# and the server is ended on the way out whichever started it. Other tests'
# windows come and go meanwhile, and xdotool fails when one it looks at is
# gone: it is asked again.)
wineserver --persistent
wine cmd /c exit >/dev/null 2>&1
wine explorer /desktop=Default,1280x1024 >/dev/null 2>&1 &
for _ in $(seq 600); do
  xdotool search --name 'Wine desktop' >/dev/null 2>&1 && break
  sleep 0.1
done
"$here/wine.sh" "$@"
