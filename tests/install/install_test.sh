#!/usr/bin/env bash
# Installs the build into a staging folder and checks that everything a
# desktop needs is there, in the folders the build was configured for, and
# passes its validator:
#
#   install_test.sh BUILD_DIR BINDIR DATADIR MANDIR SCREENSHOT_DIR
#
# (the full install folders, as GNUInstallDirs gives them; the screenshots
# that the metainfo lists are in SCREENSHOT_DIR).
set -euo pipefail
build_dir=$1
bindir=$2
datadir=$3
mandir=$4
screenshots=$5
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build_dir" >/dev/null
desktop=$stage$datadir/applications/io.github.pk4v.vorquat.desktop
metainfo=$stage$datadir/metainfo/io.github.pk4v.vorquat.metainfo.xml
manual=$stage$mandir/man6/pk4v_vorquat.6
expected=(
  "$bindir/pk4v_vorquat"
  "${desktop#"$stage"}"
  "${metainfo#"$stage"}"
  "${manual#"$stage"}"
  "$datadir/icons/hicolor/scalable/apps/pk4v_vorquat.svg"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("$datadir/icons/hicolor/${size}x${size}/apps/pk4v_vorquat.png")
done
failed=0
for file in "${expected[@]}"; do
  if [ -e "$stage$file" ]; then echo "ok    $file"; else echo "FAIL  $file is missing"; failed=1; fi
done

desktop-file-validate "$desktop" || failed=1
# The launcher starts the program by its bare name, which the desktop finds
# on its PATH (/usr/games, where Debian puts games, is on a user's PATH).
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
case $command in
  /*) [ -x "$stage$command" ] ;;
  *) [ -x "$stage$bindir/$command" ] ;;
esac || { echo "FAIL  the launcher's Exec names '$command', which is not the installed program in $bindir"; failed=1; }

# Errors and warnings fail with either AppStream; --pedantic shows every hint.
# AppStream 1.0 warns about a missing homepage, and this project has none (its
# documentation is README.md and docs/ in the checkout); its validator lets
# exactly that check be lowered for a component that has no homepage. 0.16
# has no such check. Each reads the developer from the element it knows, and
# reports the other as unknown (0.16) or deprecated (1.0), which are infos.
validate=(appstreamcli validate --no-net --pedantic)
appstream=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
case $appstream in
  0.*) ;;
  [1-9]*) validate+=(--override=url-homepage-missing=pedantic) ;;
  *) echo "FAIL  unknown AppStream version: $(appstreamcli --version)"; failed=1 ;;
esac
echo "AppStream $appstream"
"${validate[@]}" "$metainfo" || failed=1

# Each screenshot the metainfo lists is a file in the source tree, of the
# size the metainfo gives.
shots=0
while read -r width height name; do
  shots=$((shots + 1))
  size=$(file -b "$screenshots/$name" 2>/dev/null | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')
  if [ "$size" = "$width $height" ]; then
    echo "ok    screenshot $name, $width x $height"
  else
    echo "FAIL  screenshot $name: the metainfo gives $width x $height, the file is ${size:-missing or no PNG}"
    failed=1
  fi
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">[^<]*/\([^/<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
[ "$shots" -gt 0 ] || { echo "FAIL  the metainfo lists no screenshot"; failed=1; }

# The manual page as lintian reads it: any warning from man fails.
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "FAIL  the manual page: $warnings"; failed=1; else echo "ok    the manual page reads without warnings"; fi
else
  echo "FAIL  man is missing (script/bootstrap installs man-db)"
  failed=1
fi
exit "$failed"
