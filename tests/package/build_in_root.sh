#!/usr/bin/env bash
# Inside a brand-new root: builds the source package in SOURCE_DIR as a
# Debian build daemon does, then checks the result (check.sh beside this):
#
#   build_in_root.sh SOURCE_DIR OUT_DIR
#
# What sbuild does on a build daemon, in the brand-new root that stands for
# its clean chroot: build-essential and the Build-Depends are installed
# with apt from the .dsc; the build runs as an unprivileged user
# (Rules-Requires-Root: no) with no home and no network, under umask 077,
# in a folder of its own, with the build-time tests (unless
# DEB_BUILD_OPTIONS says nocheck). The packages, the .buildinfo, the
# .changes and the log land in OUT_DIR.
#
# sbuild itself cannot run here: its own backend (unshare) makes a user
# namespace, which the kernel refuses to a process in a chroot such as
# this root, and its schroot backend would nest a chroot in one.
set -euo pipefail
source_dir=$1
out=$2
here=$(dirname "$(realpath "$0")")
export DEBIAN_FRONTEND=noninteractive
dsc=$(ls "$source_dir"/*.dsc)

apt-get update -q
apt-get install -y -q --no-install-recommends dpkg-dev
apt-get build-dep -y -q --no-install-recommends "$dsc"

useradd --no-create-home --home-dir /nonexistent --shell /bin/sh builder
mkdir -p "$out" /build
chown builder "$out" /build
# A network namespace of its own, with not even a loopback up, cuts the
# build off the network as sbuild does.
unshare --net -- runuser -u builder -- env -i PATH=/usr/bin:/bin HOME=/nonexistent \
  DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" /bin/sh -euc '
  umask 077
  build=$(mktemp -d /build/build.XXXXXX)
  cd "$build"
  dpkg-source -x "$1" src
  cd src
  dpkg-buildpackage --unsigned-source --unsigned-changes -jauto >"$build/build.log" 2>&1 ||
    { tail -n 100 "$build/build.log"; exit 1; }
  tail -n 5 "$build/build.log"
  name=$(dpkg-parsechangelog -S Source)_$(dpkg-parsechangelog -S Version)
  cp "$build/build.log" "$2/${name}_$(dpkg-architecture -q DEB_HOST_ARCH).build"
  cd ..
  cp ./*.deb ./*.dsc ./*.tar.* ./*.buildinfo ./*.changes "$2/"
' build "$dsc" "$out"

echo "== the packages, checked"
apt-get install -y -q --no-install-recommends lintian devscripts blhc binutils appstream
"$here/check.sh" "$out"
