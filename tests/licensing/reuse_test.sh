#!/usr/bin/env bash
# Checks that every file of the source tree states its licence and copyright
# in a form machines read (the REUSE rules, checked by `reuse lint`), and that
# the LICENSE at the root is the MIT text that the tree is licensed under.
#
#   reuse_test.sh SOURCE_DIR BUILD_DIR
#
# The check runs on a copy of the source files only: build output is no part
# of the source, and without git (a tarball, a copy of the checkout) reuse
# has no ignore list to tell it so. Exits 77 (skipped) where reuse is not
# installed; script/bootstrap installs it for the suite.
set -euo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath -m "$2")

if ! command -v reuse >/dev/null; then
  echo "reuse_test: reuse is not installed (Debian's package: reuse); skipped"
  exit 77
fi
echo "reuse_test: $(reuse --version | head -n 1)"

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cd "$source_dir"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
  # The files a commit would hold: tracked, and new ones not ignored.
  git ls-files -z --cached --others --exclude-standard | xargs -0 -r ls -d 2>/dev/null |
    tar -cf - -T - | tar -xf - -C "$copy"
else
  # Not a git checkout of its own (a tarball, a copy): everything but the
  # build directories (.gitignore's list) and this build's, wherever it is.
  find . \( -path ./build -o -path "./${build_dir#"$source_dir"/}" -o -path './obj-*' \
    -o -name __pycache__ -o -name .git \) -prune -o \( -type f -o -type l \) -print0 |
    tar -cf - --null -T - | tar -xf - -C "$copy"
fi

[ -e "$copy/CMakeLists.txt" ] || { echo "reuse_test: found no source files in $source_dir" >&2; exit 1; }

failed=0
(cd "$copy" && reuse lint) || failed=1

# LICENSE is the text in LICENSES/MIT.txt with the copyright line filled in.
words() { sed '/^Copyright (c)/d' "$1" | tr -s ' \n' '  '; }
if [ "$(words LICENSE)" != "$(words LICENSES/MIT.txt)" ]; then
  echo "reuse_test: LICENSE is not the MIT text of LICENSES/MIT.txt" >&2
  failed=1
fi
grep -qx 'Copyright (c) [0-9-]* pk4v_vorquat developers' LICENSE ||
  { echo "reuse_test: LICENSE names no copyright holder" >&2; failed=1; }
exit "$failed"
