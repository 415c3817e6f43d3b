# What the installer's tests share (installer_test.sh, upgrade_test.sh):
# a fresh Wine prefix, its processes and its registry as Windows shows them.
# Source it with $test (the test's name) set; it sets $dir, $WINEPREFIX, $c.

fail() {
  echo "$test: $*" >&2
  exit 1
}
note() { echo "$test: $*"; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d)
trap 'wineserver --kill 2>/dev/null || true; rm -rf "$dir"' EXIT
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
# Folder names beyond ASCII travel to Windows programs in the locale's
# encoding.
export LC_ALL=C.UTF-8
unset WINEPATH
"$here/prefix.sh" "$WINEPREFIX"
c=$WINEPREFIX/drive_c
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\pk4v_vorquat'

# The Windows process ids of NAME's processes and of their parents, one
# "pid parent" a line (wmic writes UTF-16 to a pipe under Wine 8).
processes() {
  wine wmic process get Name,ParentProcessId,ProcessId 2>/dev/null | tr -d '\0\r\376\377' |
    awk -v name="$1" 'tolower($1) == tolower(name) { print $3, $2 }'
}

# VALUE of the Uninstall entry in HIVE (HKLM or HKCU) as "TYPE DATA"
# (REG_SZ text, REG_DWORD 0x1), or nothing: as reg.exe, Windows' own tool,
# exports it (in UTF-16, so that folder names beyond ASCII come through).
entry() {
  wine reg export "$1\\$uninstall_key" 'C:\entry.reg' /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$c/entry.reg" | tr -d '\r' | awk -v name="$2" '
    index($0, "\"" name "\"=") == 1 {
      value = substr($0, length(name) + 4)
      if (value ~ /^dword:/) {
        value = substr(value, 7); sub(/^0+/, "", value)
        print "REG_DWORD 0x" (value == "" ? "0" : value)
      }
      else if (value ~ /^"/) {
        value = substr(value, 2, length(value) - 2)
        gsub(/\\\\/, "\001", value); gsub(/\\"/, "\"", value); gsub(/\001/, "\\", value)
        print "REG_SZ " value
      } else { print "OTHER " value }
    }'
  rm -f "$c/entry.reg"
}
has_entry() { wine reg query "$1\\$uninstall_key" >/dev/null 2>&1; }

# The entry in HIVE names FOLDER (a Windows path), with the values and types
# Windows documents for it.
check_entry() {
  local hive=$1 folder=$2 mode=$3 value
  has_entry "$hive" || fail "no Uninstall entry in $hive"
  while IFS='|' read -r name want; do
    value=$(entry "$hive" "$name")
    [ "$value" = "$want" ] || fail "the $hive entry's $name is '${value:-missing}', not '$want'"
  done <<EOF
DisplayName|REG_SZ Vorquat
DisplayVersion|REG_SZ 1.0.0
Publisher|REG_SZ pk4v_vorquat developers
InstallLocation|REG_SZ $folder
DisplayIcon|REG_SZ $folder\\bin\\pk4v_vorquat.exe
UninstallString|REG_SZ "$folder\\Uninstall.exe" /$mode
QuietUninstallString|REG_SZ "$folder\\Uninstall.exe" /$mode /S
NoModify|REG_DWORD 0x1
NoRepair|REG_DWORD 0x1
EOF
  # Settings, Apps shows the size it is told, in KiB: near what the files take.
  value=$(entry "$hive" EstimatedSize)
  [ "${value%% *}" = REG_DWORD ] || fail "the $hive entry's EstimatedSize is '${value:-missing}', not a REG_DWORD"
  local size=$((${value#* })) used
  used=$(du -s --apparent-size --block-size=1024 "$(unix "$folder")" | cut -f1)
  [ "$size" -ge $((used * 9 / 10)) ] && [ "$size" -le $((used * 11 / 10)) ] ||
    fail "the $hive entry's EstimatedSize is $size KiB, the installed files take $used KiB"
}

# The Unix path of a Windows one.
unix() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# Runs the installer or uninstaller and gives its exit code; the uninstaller
# with _?= runs where it is, so that the code is its own (without, it hands
# itself to a copy in the temporary folder and exits at once).
run() {
  local status=0
  wine "$@" || status=$?
  return "$status"
}

# The same with its arguments given as one line, word by word, as Windows
# hands them over: NSIS reads /D= and _?= to the end of the line, unquoted.
run_words() {
  local status=0
  set -f
  # shellcheck disable=SC2086
  wine "$1" $2 || status=$?
  set +f
  return "$status"
}
# The uninstaller in FOLDER (a Windows path), silently, run where it is.
run_here() { run_words "$1\\Uninstall.exe" "/S ${2:+$2 }_?=$1"; }

# Starts the installed game (the executable at Unix path EXE) as the Start
# menu would, and waits until Windows lists it.
start_game() {
  wine start /unix "$1"
  for _ in $(seq 60); do
    [ -n "$(processes pk4v_vorquat.exe)" ] && return 0
    sleep 1
  done
  fail "the game did not start from $1 in 60 s"
}
# Closes it as the player would (its windows asked to close), and makes sure.
stop_game() {
  wine taskkill /im pk4v_vorquat.exe >/dev/null 2>&1 || true
  for _ in $(seq 20); do
    [ -z "$(processes pk4v_vorquat.exe)" ] && break
    sleep 1
  done
  wine taskkill /f /im pk4v_vorquat.exe >/dev/null 2>&1 || true
  timeout 30 wineserver --wait || true
}
