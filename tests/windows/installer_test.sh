#!/usr/bin/env bash
# Installs the Windows installer into a fresh Wine prefix as a player would,
# its pages taken with the Return key and their defaults, and checks how the
# Finish page's ticked Run box started the game; starts the program from its
# Start menu shortcut, plays it to "You won." with real keys, closes it, and
# uninstalls it, checking that nothing of it is left: its files, its Start
# menu entry and its registry keys. Run it on a desktop:
# on_desktop.sh installer_test.sh INSTALLER.exe [SCREENSHOT.png]
set -euo pipefail
installer=$1
screenshot=${2:-}
caption='pk4v_vorquat vers:17 Nov 18-2240'
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'wineserver --kill 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() {
  echo "installer_test: $*" >&2
  exit 1
}

export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
unset WINEPATH
"$here/prefix.sh" "$WINEPREFIX"
c=$WINEPREFIX/drive_c
# The user's temporary folder, where the uninstaller runs on from a copy of
# itself: each Wine release puts it elsewhere, so Wine says where.
temp=$(wine cmd /c echo %TEMP% | tr -d '\r')
temp=$(realpath "$(winepath -u "$temp")")
[ -d "$temp" ] || fail "Wine's %TEMP% is no folder: $temp"
temp=./${temp#"$c"/}
# What the prefix holds before, to compare with after the uninstall.
snapshot() {
  wineserver --wait
  (cd "$c" && find . -path ./windows -prune -o -print | LC_ALL=C sort)
  grep -i -h 'pk4v' "$WINEPREFIX"/*.reg || true
}
snapshot >"$dir/before"

# The Windows process ids of NAME's processes and of their parents, one
# "pid parent" a line (wmic writes UTF-16 to a pipe under Wine 8).
processes() {
  wine wmic process get Name,ParentProcessId,ProcessId 2>/dev/null | tr -d '\0\r\376\377' |
    awk -v name="$1" 'tolower($1) == tolower(name) { print $3, $2 }'
}
wine "$installer" &
setup=$(timeout 60 xdotool search --sync --onlyvisible --name 'pk4v_vorquat Setup' | head -n 1) ||
  fail "the installer showed no window in 60 s"
setup_pid=$(processes "$(basename "$installer")" | awk '{ print $1; exit }')
[ -n "$setup_pid" ] || fail "wmic lists no $(basename "$installer") while it runs"
# Welcome, licence, options, folder, Start menu folder, then (once the files
# are in) Finish with its Run box ticked: each page's default button.
for _ in $(seq 30); do
  xdotool search --onlyvisible --name 'pk4v_vorquat Setup' >/dev/null 2>&1 || break
  xdotool windowactivate --sync "$setup" key Return >/dev/null 2>&1 || true
  sleep 1
done
! xdotool search --onlyvisible --name 'pk4v_vorquat Setup' >/dev/null 2>&1 ||
  fail "the installer's window was still open after 30 presses of Return"
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$caption" | head -n 1) ||
  fail "the Finish page's Run box started no game in 60 s"
# An installer runs elevated on Windows, and what it starts itself runs so
# too: the game must come from another process, the player's shell.
game=$(processes pk4v_vorquat.exe)
[ -n "$game" ] && [ "$(wc -l <<<"$game")" -eq 1 ] ||
  fail "wmic lists not one pk4v_vorquat.exe but: ${game:-none}"
[ "${game#* }" != "$setup_pid" ] ||
  fail "the installer (process $setup_pid) started the game itself, which would run it elevated"
echo "installer_test: the Finish page started the game through process ${game#* }, not the installer's $setup_pid"
xdotool windowactivate --sync "$window" key alt+F4 >/dev/null 2>&1 || true
timeout 30 wineserver --wait || fail "the game did not end within 30 s of Alt+F4"
program="$c/Program Files/pk4v_vorquat/bin/pk4v_vorquat.exe"
[ -f "$program" ] || fail "the installer put no program in C:\\Program Files\\pk4v_vorquat\\bin"
for file in LICENSE.txt licenses/SOURCES.txt licenses/Qt/LGPL-3.0-only.txt bin/platforms/qwindows.dll; do
  [ -f "$c/Program Files/pk4v_vorquat/$file" ] || fail "the installation has no $file"
done
grep -q 'pk4v_vorquat' "$WINEPREFIX/system.reg" ||
  fail "the installer registered no uninstaller"
# Settings, Apps shows the size it is told, in KiB: near what the files take.
size=$(awk -F'dword:' '/Uninstall\\\\pk4v_vorquat\]/ { key = 1; next } /^\[/ { key = 0 }
  key && /^"EstimatedSize"/ { print $2 }' "$WINEPREFIX/system.reg")
[ -n "$size" ] || fail "the uninstall key has no EstimatedSize"
size=$((16#$size))
files=$(du -sk "$c/Program Files/pk4v_vorquat" | cut -f1)
[ "$size" -ge $((files * 9 / 10)) ] && [ "$size" -le $((files * 11 / 10)) ] ||
  fail "the uninstall key's EstimatedSize is $size KiB, the installed files take $files KiB"
# The resources Windows reads from the installer and the program: version
# information, the program's icon (a group of images) and its application
# manifest.
while IFS='|' read -r file type text what; do
  wrestool -x --raw --type="$type" "$file" 2>/dev/null | tr -d '\0' | grep -aq -- "$text" ||
    fail "$(basename "$file") has no $what"
done <<EOF
$installer|16|ProductVersion1\.0\.0|version information
$installer|16|CompanyNamepk4v_vorquat developers|publisher in its version information
$program|14|.|icon
$program|16|ProductVersion1\.0\.0|version information
$program|24|PerMonitorV2|application manifest
EOF

link=$(find "$c" -path '*Start Menu*' -iname 'pk4v_vorquat.lnk' | head -n 1)
[ -n "$link" ] || fail "the installer made no Start menu entry"
[ -f "$(dirname "$link")/Uninstall.lnk" ] || fail "the Start menu folder has no uninstaller"
# The shortcut points at the installed program.
tr -d '\0' <"$link" | grep -aq 'C:\\Program Files\\pk4v_vorquat\\bin\\pk4v_vorquat.exe' ||
  fail "the Start menu entry does not point at the installed program"
echo "installer_test: installed; the Start menu entry is ${link#"$c"/}"

# Started as the Start menu starts it: the shell opens the shortcut.
wine start /unix "$link"
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$caption" | head -n 1) ||
  fail "the installed program showed no window in 60 s"
echo "installer_test: the program shows its window ($(xdotool getwindowgeometry "$window" | tr -s '\n ' ' '))"
# At the prompt the answer field takes "w"; the transcript then ends with
# "You won.", read back through the clipboard as a player would copy it.
transcript=
for _ in $(seq 20); do
  sleep 1
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool mousemove --window "$window" 150 20 click 1 type --delay 50 w
  xdotool key Return
  sleep 1
  xdotool mousemove --window "$window" 460 300 click 1 key ctrl+a key ctrl+c
  sleep 0.5
  transcript=$(xclip -o -selection clipboard 2>/dev/null || true)
  grep -q '^You won\.' <<<"$transcript" && break
done
grep -q '^You won\.' <<<"$transcript" ||
  fail "the program did not answer \"w\" at its prompt; the transcript reads: $transcript"
echo "installer_test: the program reached its prompt and answered \"w\" with \"You won.\""
if [ -n "$screenshot" ]; then
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$screenshot"
fi
xdotool windowactivate --sync "$window" key alt+F4 >/dev/null 2>&1 || true
timeout 30 wineserver --wait || fail "the program did not end within 30 s of Alt+F4"

wine "$c/Program Files/pk4v_vorquat/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself in the temporary folder,
# which Windows deletes at the next start; wait for it, then start again.
sleep 1
wineserver --wait
wineboot --restart >/dev/null 2>&1
wineserver --wait
# NSIS asks for its temporary folder to be deleted before the copy in it, so
# at the start the copy goes and the folder, not yet empty when its turn
# came, stays, empty. Nothing else may.
for tmp in "$c/$temp"/~nsu*.tmp; do
  [ -d "$tmp" ] || continue
  [ -z "$(ls -A "$tmp")" ] || fail "the uninstaller's temporary copy is still there: $(ls -A "$tmp")"
done
snapshot | grep -vxF -f <(cd "$c" && find "$temp" -maxdepth 1 -name '~nsu*.tmp') >"$dir/after"
diff "$dir/before" "$dir/after" >"$dir/left" || fail "the uninstall left behind:
$(cat "$dir/left")"
echo "installer_test: uninstalled; nothing of it is left"
