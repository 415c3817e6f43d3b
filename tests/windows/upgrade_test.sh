#!/usr/bin/env bash
# Installs, re-installs and uninstalls the Windows installer in a fresh Wine
# prefix as players and administrators do, silently and through its pages,
# and checks that a game is either whole and listed in Settings, Apps, or
# neither:
# - a re-install over the game closed replaces every file; over the game
#   running it changes nothing, silently with a non-zero exit code, and
#   interactively asks for the game to be closed, then goes on;
# - an uninstall while the game runs changes nothing and fails;
# - a cancel after "already installed" leaves the old game as it was;
# - a folder with spaces and letters beyond ASCII is kept by a re-install;
# - the per-user install puts the game in the player's profile and its
#   entry in their own hive, and the all-users one in Program Files and HKLM;
# - the Uninstall entry has the values and types Windows documents;
# - on a Windows older than 10 it installs nothing and fails.
# Run it on a desktop: on_desktop.sh upgrade_test.sh INSTALLER.exe
set -euo pipefail
installer=$(realpath "$1")
test=upgrade_test
. "$(dirname "$0")/installer_lib.sh"

# Every file of the game at Unix folder DIR, back-dated, so that a later
# look tells which were written again.
backdate() { find "$1" -type f -exec touch -d '2001-02-03 04:05' {} +; }
# How many files in DIR are back-dated, and how many are not.
dated() { find "$1" -type f ! -newermt '2001-02-04' | wc -l; }
undated() { find "$1" -type f -newermt '2001-02-04' | wc -l; }
files() { (cd "$1" && find . -type f | LC_ALL=C sort); }

# The pages, each taken with Return (its default button), until the
# installer has shown no window for 5 s or after LIMIT presses.
press_through() {
  for _ in $(seq "$1"); do
    local window=
    for _ in $(seq 10); do
      window=$(xdotool search --onlyvisible --name '^Vorquat Setup' 2>/dev/null | tail -n 1) && break
      sleep 0.5
    done
    [ -n "$window" ] || return 0
    xdotool windowactivate --sync "$window" key Return >/dev/null 2>&1 || true
    sleep 1
  done
}
setup_windows() { xdotool search --onlyvisible --name '^Vorquat Setup' 2>/dev/null | wc -l; }

programs="C:\\Program Files\\pk4v_vorquat"
all=$(unix "$programs")

note "on a Windows older than 10"
wine winecfg /v win7 >/dev/null 2>&1
status=0
run "$installer" /S || status=$?
[ "$status" -ne 0 ] || fail "the installer exited 0 on Windows 7"
[ ! -e "$all" ] && ! has_entry HKLM || fail "the installer installed on Windows 7"
wine winecfg /v win10 >/dev/null 2>&1
note "exit code $status, nothing installed"

note "a silent install for all users"
run "$installer" /S || fail "the silent install exited with $?"
[ -f "$all/bin/pk4v_vorquat.exe" ] || fail "the silent install put no program in $programs"
check_entry HKLM "$programs" AllUsers
! has_entry HKCU || fail "an install for all users wrote an Uninstall entry in HKCU"
[ -f "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorquat.lnk" ] ||
  fail "the install for all users made no Start menu entry in the common Start menu"
[ -z "$(find "$c" -path '*Start Menu*' -iname 'Uninstall*.lnk')" ] ||
  fail "the Start menu holds an Uninstall shortcut: $(find "$c" -path '*Start Menu*' -iname 'Uninstall*.lnk')"
listing=$(files "$all")

note "a silent re-install over the game closed"
backdate "$all"
run "$installer" /S || fail "the silent re-install exited with $?"
[ "$(dated "$all")" -eq 0 ] || fail "the re-install left $(dated "$all") file(s) as they were"
[ "$(files "$all")" = "$listing" ] || fail "the re-install changed the files: $(diff <(echo "$listing") <(files "$all"))"
check_entry HKLM "$programs" AllUsers

note "a silent re-install and uninstall while the game runs"
backdate "$all"
start_game "$all/bin/pk4v_vorquat.exe"
status=0
run "$installer" /S || status=$?
[ "$status" -ne 0 ] || fail "the silent re-install over the running game exited 0"
[ "$(undated "$all")" -eq 0 ] || fail "the re-install over the running game wrote $(undated "$all") file(s)"
[ "$(files "$all")" = "$listing" ] || fail "the re-install over the running game changed the files"
check_entry HKLM "$programs" AllUsers
status=0
run_here "$programs" || status=$?
[ "$status" -ne 0 ] || fail "the silent uninstall of the running game exited 0"
[ "$(files "$all")" = "$listing" ] || fail "the uninstall of the running game removed files: $(diff <(echo "$listing") <(files "$all"))"
check_entry HKLM "$programs" AllUsers
[ -f "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorquat.lnk" ] ||
  fail "the uninstall of the running game removed its Start menu entry"
[ -n "$(processes pk4v_vorquat.exe)" ] || fail "the game no longer runs"
note "exit code $status, nothing changed"

note "a re-install through the pages while the game runs"
wine "$installer" &
setup=$!
# "Already installed": OK; the welcome, the two licences, the folder; then
# the question to close the game, whose Retry (its default) asks again.
press_through 10
[ "$(setup_windows)" -ge 2 ] || fail "the installer shows no question over its page while the game runs"
[ "$(undated "$all")" -eq 0 ] || fail "the installer wrote $(undated "$all") file(s) while it asked to close the game"
stop_game
# Retry, the copy, then Finish.
press_through 30
wait "$setup" || fail "the installer exited with $? after the game was closed and Retry chosen"
[ "$(dated "$all")" -eq 0 ] || fail "once the game was closed, the re-install left $(dated "$all") file(s) as they were"
check_entry HKLM "$programs" AllUsers
stop_game

note "a cancel after \"already installed\""
backdate "$all"
wine "$installer" &
setup=$!
press_through 2
window=$(xdotool search --onlyvisible --name '^Vorquat Setup' | tail -n 1) || fail "the installer ended on its own"
# Cancel (Escape), and Yes to "Are you sure you want to quit?".
xdotool windowactivate --sync "$window" key Escape >/dev/null 2>&1 || true
sleep 1
press_through 1
timeout 30 tail --pid="$setup" -f /dev/null || fail "the installer did not end after Cancel"
[ "$(undated "$all")" -eq 0 ] && [ "$(files "$all")" = "$listing" ] ||
  fail "the cancelled installer changed the game installed"
check_entry HKLM "$programs" AllUsers

note "an uninstall"
run_here "$programs" || fail "the silent uninstall exited with $?"
rm -f "$all/Uninstall.exe" && rmdir "$all" 2>/dev/null || true
[ ! -e "$all" ] || fail "the uninstall left $(find "$all")"
! has_entry HKLM || fail "the uninstall left its entry in HKLM"

custom='C:\Spiele und Rätsel\Vorquat Höhle'
note "a folder of its own: $custom"
run_words "$installer" "/S /D=$custom" || fail "the install into $custom exited with $?"
mine=$(unix "$custom")
[ -f "$mine/bin/pk4v_vorquat.exe" ] || fail "the install put no program in $custom"
check_entry HKLM "$custom" AllUsers
backdate "$mine"
run "$installer" /S || fail "the re-install exited with $?"
[ "$(dated "$mine")" -eq 0 ] || fail "the re-install did not replace the game in $custom"
[ ! -e "$all" ] || fail "the re-install went to Program Files instead of $custom"
check_entry HKLM "$custom" AllUsers
run_here "$custom" || fail "the uninstall from $custom exited with $?"
rm -f "$mine/Uninstall.exe" && rmdir "$mine" 2>/dev/null || true
[ ! -e "$mine" ] || fail "the uninstall left $(find "$mine")"

note "an install for the player alone"
run "$installer" /S /CurrentUser || fail "the per-user install exited with $?"
local_programs="$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')\\Programs\\pk4v_vorquat"
own=$(unix "$local_programs")
[ -f "$own/bin/pk4v_vorquat.exe" ] || fail "the per-user install put no program in $local_programs"
check_entry HKCU "$local_programs" CurrentUser
! has_entry HKLM || fail "the per-user install wrote an Uninstall entry in HKLM"
[ ! -e "$all" ] || fail "the per-user install wrote into Program Files"
link=$(find "$c/users" -path '*Start Menu*' -name 'Vorquat.lnk' | head -n 1)
[ -n "$link" ] || fail "the per-user install made no Start menu entry in the player's own Start menu"
run_here "$local_programs" /CurrentUser || fail "the quiet uninstall of the per-user install exited with $?"
rm -f "$own/Uninstall.exe" && rmdir "$own" 2>/dev/null || true
[ ! -e "$own" ] || fail "the per-user uninstall left $(find "$own")"
! has_entry HKCU || fail "the per-user uninstall left its entry in HKCU"
[ ! -e "$link" ] || fail "the per-user uninstall left its Start menu entry"
note "every case held"
