#!/usr/bin/env bash
# Installs the build into a staging prefix and checks that everything a
# desktop needs is there and passes its validator.
set -euo pipefail
build_dir=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build_dir" --prefix "$stage" >/dev/null
expected=(
  bin/pk4v_vorquat
  share/applications/io.github.pk4v.vorquat.desktop
  share/metainfo/io.github.pk4v.vorquat.metainfo.xml
  share/icons/hicolor/scalable/apps/pk4v_vorquat.svg
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/pk4v_vorquat.png")
done
failed=0
for file in "${expected[@]}"; do
  if [ -e "$stage/$file" ]; then echo "ok    $file"; else echo "FAIL  $file is missing"; failed=1; fi
done
desktop-file-validate "$stage/share/applications/io.github.pk4v.vorquat.desktop" || failed=1
# Errors and warnings fail with either AppStream; --pedantic shows every hint.
# AppStream 1.0 warns about a missing homepage, and this project has none (its
# documentation is the README in the checkout); its validator lets exactly that
# check be lowered for a component that has no homepage. 0.16 has no such
# check, and no <developer> element yet, which it reports as an unknown tag.
validate=(appstreamcli validate --no-net --pedantic)
appstream=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
case $appstream in
  0.*) ;;
  [1-9]*) validate+=(--override=url-homepage-missing=pedantic) ;;
  *) echo "FAIL  unknown AppStream version: $(appstreamcli --version)"; failed=1 ;;
esac
echo "AppStream $appstream"
"${validate[@]}" "$stage/share/metainfo/io.github.pk4v.vorquat.metainfo.xml" || failed=1
exit "$failed"
