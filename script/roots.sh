# Brand-new Debian roots for the scripts that build or test in one
# (test-fresh, and whatever else needs a machine of a given release).
# Source it, then:
#
#   roots_init 12|13|unstable
#                        sets root_release, root_suite, root_base, root_debs;
#                        makes the kept base root of that release if missing
#   new_root DIR         a fresh copy of the base root in DIR
#   in_root DIR CMD...   runs CMD as root inside DIR, with no display
#   keep_debs DIR        keeps the packages apt downloaded in DIR for later roots
#   copy_checkout DIR    copies this checkout as it stands into DIR
#
# The archive is the one this machine's own apt uses (its Debian origin and
# Debian's security archive, as `apt-get indextargets` lists them; unstable
# comes from the same Debian archive, and has no security suite), so a
# local mirror or proxy serves the roots as it serves the host. Set
# VORQUAT_DEBIAN_ARCHIVE (and VORQUAT_DEBIAN_SECURITY) to use another.
# A proxy set in the host's apt configuration is carried into each root.
#
# The base root of each release is made once and kept, keyed by release and
# archive, in $VORQUAT_FRESH_CACHE (default /var/cache/pk4v-vorquat/fresh);
# the packages apt downloads inside a root are kept beside it (keep_debs),
# so a later root installs them from there. Everything is mounted in a private mount
# namespace, so nothing stays mounted after a failure and the host's own
# mounts, services and packages are never touched.

roots_cache=${VORQUAT_FRESH_CACHE:-/var/cache/pk4v-vorquat/fresh}

# The host's archive for LABEL (Debian or Debian-Security), as apt knows it.
host_archive() {
  apt-get indextargets --format '$(LABEL) $(SITE)' 'Origin: Debian' 2>/dev/null |
    awk -v label="$1" '$1 == label { print $2; exit }'
}

roots_init() {
  case "$1" in
    12) root_suite=bookworm ;;
    13) root_suite=trixie ;;
    unstable) root_suite=sid ;;
    *) echo "roots: no Debian release '$1' (12, 13 or unstable)" >&2; return 2 ;;
  esac
  root_release=$1
  if [ "$(id -u)" -ne 0 ]; then
    echo "roots: making and entering a root needs root" >&2
    return 1
  fi
  # The tools that make and enter a root, from the host's own Debian.
  if ! command -v mmdebstrap >/dev/null || ! command -v unshare >/dev/null; then
    echo "roots: installing mmdebstrap"
    . "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
    apt_update
    apt_install -- install mmdebstrap util-linux
  fi

  local archive=${VORQUAT_DEBIAN_ARCHIVE:-$(host_archive Debian)}
  local security=${VORQUAT_DEBIAN_SECURITY:-$(host_archive Debian-Security)}
  if [ -z "$archive" ]; then
    echo "roots: this machine's apt sources name no Debian archive; set VORQUAT_DEBIAN_ARCHIVE" >&2
    return 1
  fi
  # Without a security archive of its own, the main archive's host serves it.
  [ -n "$security" ] || security=${archive%/}-security

  # Keyed by the archive too, so a root made from one mirror is never
  # mistaken for another's.
  local key
  key=$(printf '%s %s' "$archive" "$security" | sha256sum | cut -c1-12)
  root_base=$roots_cache/debian-$root_release-$key.tar
  root_debs=$roots_cache/debian-$root_release-debs
  mkdir -p "$roots_cache" "$root_debs"

  # One maker at a time; a second run waits for the first one's root.
  (
    flock 9
    if [ ! -s "$root_base" ]; then
      echo "== roots: making the base root of Debian $root_release ($root_suite)"
      local sources
      if [ "$root_release" = unstable ]; then
        # Unstable has no -updates or -security suites. The archive this
        # machine reaches may serve a dated copy of unstable whose Release
        # file has expired (Valid-Until is a week after it was made), and apt
        # refuses an expired Release. The source line itself accepts it, for
        # this suite alone: mmdebstrap writes the line into the root's
        # sources.list, so apt-get update inside the root accepts it too,
        # while the stable releases keep apt's check.
        sources=("deb [check-valid-until=no] $archive $root_suite main")
      else
        sources=("deb $archive $root_suite main" "deb $archive $root_suite-updates main"
          "deb $security $root_suite-security main")
      fi
      mmdebstrap --variant=minbase --format=tar --quiet "$root_suite" "$root_base.part" "${sources[@]}"
      mv "$root_base.part" "$root_base"
    fi
  ) 9>"$root_base.lock"
}

# A root is a fresh copy of the base, with the host's name resolution and
# apt proxy, so that apt reaches the archive as the host does.
new_root() {
  mkdir "$1"
  tar -xf "$root_base" -C "$1"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  # Each root has its own package cache, so roots used side by side never
  # wait on one another's apt lock; it starts from the kept packages.
  find "$root_debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$1/var/cache/apt/archives" {} + 2>/dev/null ||
    find "$root_debs" -maxdepth 1 -name '*.deb' -exec cp -t "$1/var/cache/apt/archives" {} +
  apt-config dump 2>/dev/null | grep -i '^Acquire::[a-z]*::Proxy' \
    >"$1/etc/apt/apt.conf.d/00proxy" || rm -f "$1/etc/apt/apt.conf.d/00proxy"
}

# Runs a command as root inside a root, with /proc, /sys, /dev and /dev/pts
# bound in a private mount namespace, a /dev/shm of its own (sway allocates
# its buffers there as an unprivileged user), and the root a mount point of
# its own, which unshare --mount-proc inside it needs.
in_root() {
  local root=$1
  shift
  unshare --mount --propagation private -- /bin/bash -euo pipefail -c '
    root=$1; shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root TERM="${TERM:-dumb}" "$@"
  ' in_root "$root" "$@"
}

keep_debs() {
  local deb
  for deb in "$1"/var/cache/apt/archives/*.deb; do
    [ -e "$deb" ] || continue
    [ -e "$root_debs/${deb##*/}" ] && continue
    # A whole file or none, for roots that finish at the same time.
    cp "$deb" "$root_debs/.${deb##*/}.$$" && mv -f "$root_debs/.${deb##*/}.$$" "$root_debs/${deb##*/}"
  done
}

# Copies the checkout as it stands (committed and uncommitted files, no
# build output) into DIR.
copy_checkout() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard | xargs -0 -r ls -d 2>/dev/null |
    tar -cf - -T - | tar -xf - -C "$1"
}
