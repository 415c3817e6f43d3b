#!/usr/bin/env bash
# Checks the Debian packages that script/package (or a build daemon) built,
# as a Debian maintainer would before an upload: check.sh DIR, where DIR holds
# the .changes, the .debs and the build log (.build). Needs lintian,
# devscripts (hardening-check) and blhc, this release's own.
#
#   - lintian --pedantic, infos included, with this release's lintian: the
#     binary packages show no tag but initial-upload-closes-no-bugs (a first
#     upload closes the intent-to-package bug, which only Debian can number),
#     and, where lintian validates the metainfo with AppStream 1.0,
#     appstream-metadata-validation-failed if and only if the validator's one
#     complaint is the missing homepage; the source package shows only what
#     follows from the project having no homepage and no download location
#     (no Homepage field, no watch file, no upstream metadata), on a lintian
#     older than the Debian policy the package follows,
#     newer-standards-version, and on a lintian newer than Debian 12 what
#     Debian 12 itself still needs (see below)
#   - the program: PIE, stack protector, RELRO and BIND_NOW (hardening-check),
#     and every compile and link line in the build log with dpkg-buildflags'
#     hardening flags, FORTIFY's -D_FORTIFY_SOURCE among them (blhc), and
#     with the optimisation dpkg-buildflags asks for and no other
#   - the -dbgsym package holds the program's debug symbols, by build ID
set -euo pipefail
dir=$1
failed=0
fail() { echo "FAIL  $*"; failed=1; }

changes=$(ls "$dir"/*.changes)
deb=$(ls "$dir"/pk4v-vorquat_*.deb)
dbgsym=$(ls "$dir"/pk4v-vorquat-dbgsym_*.deb)
log=$(ls "$dir"/*.build)

echo "== lintian $(lintian --version | sed 's/^Lintian v//')"
lintian --pedantic --display-info --tag-display-limit 0 "$changes" 2>&1 | tee "$dir/lintian.txt" |
  grep -v 'running with root privileges is not recommended' || true
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked/deb"
dpkg-deb -x "$dbgsym" "$unpacked/dbgsym"
# What AppStream's validator, as lintian runs it, finds beyond infos: its
# text report, one "  E: component:line: tag" or "W: ..." a problem, which
# AppStream 0.16 (Debian 12) to 1.2 (unstable) print alike, where its
# machine-readable report changed from YAML to JSON.
appstream_problems() {
  { appstreamcli validate-tree --no-net "$unpacked/deb" 2>&1 || true; } |
    sed -nE 's/^ *[EW]: [^ ]+: ([a-z0-9-]+).*/\1/p' | sort -u | paste -sd ' '
}
while read -r tag; do
  case $tag in
    "pk4v-vorquat: initial-upload-closes-no-bugs") ;;
    "pk4v-vorquat: appstream-metadata-validation-failed")
      problems=$(appstream_problems)
      if [ "$problems" = url-homepage-missing ]; then
        echo "lintian: the metainfo's only problem for AppStream $(appstreamcli --version | sed -n 's/^AppStream version: *//p') is the homepage the project does not have"
      else
        fail "lintian: $tag ($problems)"
      fi ;;
    "pk4v-vorquat source: no-homepage-field" | "pk4v-vorquat source: debian-watch-file-is-missing" | \
      "pk4v-vorquat source: upstream-metadata-file-is-missing") ;;
    # The package builds on Debian 12 as it stands, so it keeps what 12
    # needs where a newer lintian calls it redundant or old: Debian 12's
    # dpkg builds as (fake)root without Rules-Requires-Root: no, 12's and
    # 13's lintian recommend a Priority field (recommended-field), and
    # compat 14 is a beta level in 12's debhelper, whose highest stable
    # level is 13.
    "pk4v-vorquat source: redundant-rules-requires-root-no-field" | \
      "pk4v-vorquat source: redundant-priority-optional-field") ;;
    "pk4v-vorquat source: package-uses-old-debhelper-compat-version")
      grep -q 'package-uses-old-debhelper-compat-version 13$' "$dir/lintian.txt" || fail "lintian: $tag" ;;
    "pk4v-vorquat source: newer-standards-version")
      grep -q "newer-standards-version $(grep -oP '^Standards-Version: \K.*' "$(ls "$dir"/*.dsc)") (current is [0-9.]*)" "$dir/lintian.txt" ||
        fail "lintian: $tag" ;;
    *) fail "lintian: $tag" ;;
  esac
done < <(sed -nE 's/^[EWIPX]: ([^ :]+( source| binary)?: [^ ]+).*/\1/p' "$dir/lintian.txt")
grep -q '^[EWIPX]: ' "$dir/lintian.txt" || fail "lintian printed no tags at all (expected initial-upload-closes-no-bugs)"

echo "== hardening"
program=$unpacked/deb/usr/games/pk4v_vorquat
[ -x "$program" ] || fail "the package has no /usr/games/pk4v_vorquat"
hardening=$(hardening-check --verbose "$program" || true)
echo "$hardening"
for feature in "Position Independent Executable" "Stack protected" "Read-only relocations" "Immediate binding"; do
  grep -q "^ $feature: yes" <<<"$hardening" || fail "hardening-check: $feature"
done
# FORTIFY replaces a call by its checked version only where the compiler
# knows the destination's size and cannot prove the call safe. The
# program's only candidates are memcpy and memmove (and, from g++ 16's
# standard library, memset) inside the standard library's strings and
# containers, on heap buffers of run-time size, so hardening-check finds no
# checked call although every file was compiled with -D_FORTIFY_SOURCE: its
# known false negative. blhc confirms the flag on every compile line.
case $(grep '^ Fortify Source functions:' <<<"$hardening") in
  *": yes"*) ;;
  *"only unprotected functions found"*)
    unprotected=$(sed -n 's/^\tunprotected: //p' <<<"$hardening" | sort | paste -sd ' ')
    others=$(tr ' ' '\n' <<<"$unprotected" | grep -vx 'memcpy\|memmove\|memset' | paste -sd ' ' || true)
    [ -z "$others" ] ||
      fail "hardening-check: unprotected functions other than memcpy, memmove and memset: $others"
    echo "FORTIFY: compiled in; hardening-check's known false negative (only $unprotected, on buffers of run-time size)" ;;
  *) fail "hardening-check: FORTIFY" ;;
esac
if blhc --bindnow "$log"; then echo "blhc: every compile and link line has the hardening flags"; else fail "blhc"; fi
optimisation=$(dpkg-buildflags --get CXXFLAGS | grep -o -- '-O[^ ]*')
others=$(grep -E '^\[[0-9]+/[0-9]+\] .*/usr/bin/c\+\+ ' "$log" | grep -o -- ' -O[^ ]*' | sort -u | tr -d ' ' | grep -vx -- "$optimisation" || true)
[ -z "$others" ] || fail "compile lines with another optimisation than $optimisation: $others"
grep -q -- '-Werror\( \|$\)' "$log" && fail "the distribution build turns warnings into errors (-Werror)"

echo "== debug symbols"
build_id=$(readelf --notes "$program" 2>/dev/null | sed -n 's/^ *Build ID: //p')
debug=$unpacked/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
if [ -n "$build_id" ] && [ -f "$debug" ] && [ "$(readelf --sections "$debug" 2>/dev/null | grep -c '\.debug_info')" -gt 0 ]; then
  echo "ok    $(basename "$dbgsym") holds the debug symbols of build ID $build_id"
else
  fail "the -dbgsym package has no debug symbols for build ID ${build_id:-none}"
fi
exit "$failed"
