#!/usr/bin/env bash
# Makes a fresh Wine prefix: prefix.sh DIR [desktop]
#
# Wine's own fonts go into its Fonts folder: a new prefix has none, and Qt
# would draw no text. Its TrueType faces are registered there as a Windows
# machine's are: Qt's font database lists only registered fonts, and without
# them it never sees Tahoma, the system's default UI font here, and falls
# back to Wine's bitmap Courier.
#
# With "desktop", every window opens in a Wine virtual desktop, which
# behaves as Windows' own desktop does: one window is active, it has the
# keyboard focus, a message box takes it. (Without one, Wine's windows are
# X11 windows and their activation is the X server's.)
set -euo pipefail
export WINEPREFIX=$1
# No Mono or Gecko to install, and no launchers made for the host's desktop.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
export WINEDEBUG=${WINEDEBUG:--all}
wineboot --init >/dev/null 2>&1
wineserver --wait
# A Windows the game supports, 10 (Wine 8 makes a Windows 7 by default).
wine winecfg /v win10 >/dev/null 2>&1
wineserver --wait
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fonts=$(mktemp)
{
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n'
  for font in /usr/share/wine/fonts/*.ttf; do
    # As Windows names them: the face's full name, "Tahoma Bold (TrueType)".
    name=$(fc-scan --format '%{fullname[0]}' "$font")
    printf '"%s (TrueType)"="%s"\r\n' "$name" "${font##*/}"
  done
} >"$fonts"
wine regedit /S "$(winepath -w "$fonts")" >/dev/null 2>&1
rm -f "$fonts"
# Qt's offscreen platform reads its fonts from a folder (QT_QPA_FONTDIR) and
# knows no system font: this one holds Windows' UI font alone, so that its
# text is Tahoma too, and not the first of Wine's bitmap faces.
mkdir -p "$WINEPREFIX/drive_c/offscreen-fonts"
cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/offscreen-fonts/"
if [ "${2:-}" = desktop ]; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
fi
wineserver --wait
