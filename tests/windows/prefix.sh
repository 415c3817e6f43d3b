#!/usr/bin/env bash
# Makes a fresh Wine prefix: prefix.sh DIR [desktop]
#
# Wine's own fonts go into its Fonts folder: a new prefix has none, and Qt
# would draw no text. With "desktop", every window opens in a Wine virtual
# desktop, which behaves as Windows' own desktop does: one window is active,
# it has the keyboard focus, a message box takes it. (Without one, Wine's
# windows are X11 windows and their activation is the X server's.)
set -euo pipefail
export WINEPREFIX=$1
# No Mono or Gecko to install, and no launchers made for the host's desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
export WINEDEBUG=${WINEDEBUG:--all}
wineboot --init >/dev/null 2>&1
wineserver --wait
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
if [ "${2:-}" = desktop ]; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
fi
wineserver --wait
