#!/usr/bin/env bash
# Runs a command with the desktop's text `times` the default size, set the
# way a desktop sets it:
#   gtk3      GNOME's font, through Qt's GTK 3 platform theme (which takes
#             whole points only: give it a size that is one)
#   kde       KDE's font, from its settings file
#   font_dpi  QT_FONT_DPI (Qt honours it where it scales no screen)
# and tells the command how much larger in VORQUAT_TEXT_TIMES.
# Usage: desktop_font.sh WAY TIMES COMMAND...
set -euo pipefail
way=$1 times=$2
shift 2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# The default text is 9 points at 96 dpi.
points=$(awk -v t="$times" 'BEGIN { print 9 * t }')
unset QT_QPA_PLATFORMTHEME QT_FONT_DPI XDG_CURRENT_DESKTOP KDE_SESSION_VERSION KDE_FULL_SESSION
export XDG_CONFIG_HOME=$home
case $way in
  gtk3)
    [ -n "$(find /usr/lib -path '*qt6/plugins/platformthemes/libqgtk3.so' -print -quit)" ] ||
      { echo "desktop_font: Qt's GTK 3 platform theme is missing (script/bootstrap installs it)" >&2; exit 1; }
    mkdir -p "$home/gtk-3.0"
    printf '[Settings]\ngtk-font-name=DejaVu Sans %s\n' "$points" >"$home/gtk-3.0/settings.ini"
    export QT_QPA_PLATFORMTHEME=gtk3
    ;;
  kde)
    printf '[General]\nfont=DejaVu Sans,%s,-1,5,50,0,0,0,0,0\n' "$points" >"$home/kdeglobals"
    export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true
    ;;
  font_dpi)
    QT_FONT_DPI=$(awk -v t="$times" 'BEGIN { print int(96 * t + 0.5) }')
    export QT_FONT_DPI QT_ENABLE_HIGHDPI_SCALING=0
    ;;
  *) echo "desktop_font: no such way: $way" >&2; exit 2 ;;
esac
export VORQUAT_TEXT_TIMES=$times
"$@"
