#!/usr/bin/env bash
# Installs the Windows installer into a fresh Wine prefix as a player would,
# its pages taken with the Return key and their defaults, and checks how the
# Finish page's ticked Run box started the game; checks what it installed
# (every notice, the Uninstall entry, the resources Windows reads from the
# files); starts the program from its Start menu shortcut, plays it to "You
# won." with real keys, closes it, and uninstalls it, checking that nothing
# of it is left: its files, its Start menu entry and its registry keys.
# Run it on a desktop:
# on_desktop.sh installer_test.sh INSTALLER.exe [SCREENSHOT.png]
set -euo pipefail
installer=$1
screenshot=${2:-}
caption='pk4v_vorquat vers:17 Nov 18-2240'
test=installer_test
. "$(dirname "$0")/installer_lib.sh"
source_dir=$(cd "$here/../.." && pwd)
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

wine "$installer" &
setup=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vorquat Setup' | head -n 1) ||
  fail "the installer showed no window in 60 s"
setup_pid=$(processes "$(basename "$installer")" | awk '{ print $1; exit }')
[ -n "$setup_pid" ] || fail "wmic lists no $(basename "$installer") while it runs"
# Welcome, our licence, Qt's, for whom, the folder, then (once the files are
# in) Finish with its Run box ticked: each page's default button.
for _ in $(seq 30); do
  xdotool search --onlyvisible --name '^Vorquat Setup' >/dev/null 2>&1 || break
  xdotool windowactivate --sync "$setup" key Return >/dev/null 2>&1 || true
  sleep 1
done
! xdotool search --onlyvisible --name '^Vorquat Setup' >/dev/null 2>&1 ||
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
folder="$c/Program Files/pk4v_vorquat"
program=$folder/bin/pk4v_vorquat.exe
[ -f "$program" ] || fail "the installer put no program in C:\\Program Files\\pk4v_vorquat\\bin"
check_entry HKLM 'C:\Program Files\pk4v_vorquat' AllUsers

# Every notice owed: ours, Qt's LGPL and every licence that the list of what
# Qt's DLLs carry names; the toolchain file SOURCES.txt names.
for file in LICENSE.txt licenses/SOURCES.txt licenses/mingw-w64-x86_64.cmake licenses/Qt/LGPL-3.0-only.txt \
  licenses/Qt/GPL-3.0-only.txt licenses/Qt/components.txt licenses/gcc-runtime/GPL-3.txt \
  licenses/gcc-runtime/copyright.txt licenses/winpthreads/copyright.txt bin/platforms/qwindows.dll; do
  [ -s "$folder/$file" ] || fail "the installation has no $file"
done
for component in Pcre2 ZLIB Freetype Harfbuzz Libpng md4c doubleconversion unicode-cldr; do
  grep -q "^$component " "$folder/licenses/Qt/components.txt" ||
    fail "licenses\\Qt\\components.txt does not list $component, which Qt's DLLs carry"
done
# Each component's licence: its own file, or the text of every licence its
# expression names.
tr -d '\r' <"$folder/licenses/Qt/components.txt" | awk '
  /^$/ { body = 1; next }
  !body { next }
  /^[^ ]/ { if (name != "") print name "|" ids "|" own; name = $1; ids = ""; own = "" }
  /^  Licence: / { ids = substr($0, 12) }
  /^  Its own licence: / { own = substr($0, 20) }
  END { if (name != "") print name "|" ids "|" own }' >"$dir/components"
while IFS='|' read -r component ids own; do
  if [ -n "$own" ]; then
    for file in ${own//,/ }; do
      [ -s "$folder/licenses/Qt/$file" ] || fail "licenses\\Qt has no $file, $component's own licence"
    done
    continue
  fi
  for licence in $(tr '()' '  ' <<<"$ids"); do
    case $licence in OR | AND | WITH | NOASSERTION) continue ;; esac
    [ -s "$folder/licenses/Qt/$licence.txt" ] || fail "licenses\\Qt has no text of $licence, $component's licence"
  done
done <"$dir/components"
[ "$(wc -l <"$dir/components")" -ge 20 ] || fail "components.txt lists $(wc -l <"$dir/components") components only"
grep -q 'mingw-w64-x86_64.cmake, beside this file' "$folder/licenses/SOURCES.txt" ||
  fail "SOURCES.txt does not say where the toolchain file is"

# The resources Windows reads from the installer, its uninstaller and the
# program: version information (the name Task Manager shows, the copyright
# as LICENSE.txt writes it), the program's icon and the manifests: the
# program asks for no more than the player's rights, the installer and
# uninstaller for no more than the account has (an administrator's token
# only where the account is one), and both are per-monitor DPI aware.
copyright=$(grep -m1 '^Copyright' "$source_dir/LICENSE")
name=$(sed -n 's/^Name=//p' "$source_dir"/data/*.desktop)
uninstaller=$folder/Uninstall.exe
while IFS='|' read -r file type text what; do
  wrestool -x --raw --type="$type" "$file" 2>/dev/null | tr -d '\0' | grep -aq -- "$text" ||
    fail "$(basename "$file") has no $what"
done <<EOF
$installer|16|ProductVersion1\.0\.0|version information
$installer|16|CompanyNamepk4v_vorquat developers|publisher in its version information
$installer|16|LegalCopyright$copyright|copyright as LICENSE.txt writes it
$installer|24|level="highestAvailable"|manifest that asks for no more than the account has
$installer|24|PerMonitorV2|per-monitor DPI awareness in its manifest
$installer|24|8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a|Windows 10 in its manifest
$uninstaller|16|FileDescription$name 1\.0\.0 installer and uninstaller|description of its own
$uninstaller|24|level="highestAvailable"|manifest that asks for no more than the account has
$program|14|.|icon
$program|16|ProductVersion1\.0\.0|version information
$program|16|FileDescription$name|FileDescription of the game's name, $name
$program|16|LegalCopyright$copyright|copyright as LICENSE.txt writes it
$program|24|level="asInvoker"|manifest that asks for the player's rights alone
$program|24|>PerMonitorV2<|per-monitor DPI awareness, version 2, in its manifest
EOF
for file in "$installer" "$uninstaller"; do
  ! wrestool -x --raw --type=16 "$file" 2>/dev/null | tr -d '\0' | grep -aqi 'setup' ||
    fail "$(basename "$file") calls itself Setup in its version information"
done

link=$(find "$c" -path '*Start Menu*' -iname "$name.lnk" | head -n 1)
[ -n "$link" ] || fail "the installer made no Start menu entry"
[ -z "$(find "$c" -path '*Start Menu*' -iname 'Uninstall*.lnk')" ] || fail "the Start menu holds an Uninstall shortcut"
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

wine "$uninstaller" /S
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
